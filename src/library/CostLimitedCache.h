#pragma once

#include <QHash>

#include <iterator>
#include <list>
#include <optional>
#include <utility>

namespace vesk {

// A least-recently-used cache bounded both by a total cost and by a count of entries: inserting past
// either limit evicts the entries used longest ago. Not thread-safe; its owner serialises access.
template<typename Key, typename Value>
class CostLimitedCache {
public:
    CostLimitedCache(qint64 totalCostLimit, qsizetype countLimit)
        : costLimit_(totalCostLimit)
        , countLimit_(countLimit)
    {
    }

    // The value under the key, which becomes the most recently used one.
    std::optional<Value> object(const Key& key)
    {
        const auto found = index_.constFind(key);
        if (found == index_.constEnd()) return std::nullopt;
        order_.splice(order_.begin(), order_, *found);
        return (*found)->value;
    }

    void insert(const Key& key, Value value, qint64 cost)
    {
        remove(key);
        order_.push_front(Entry{key, std::move(value), cost});
        index_.insert(key, order_.begin());
        totalCost_ += cost;
        while (!order_.empty() && (totalCost_ > costLimit_ || qsizetype(order_.size()) > countLimit_)) {
            remove(order_.back().key);
        }
    }

    void remove(const Key& key)
    {
        const auto found = index_.find(key);
        if (found == index_.end()) return;
        totalCost_ -= (*found)->cost;
        order_.erase(*found);
        index_.erase(found);
    }

    void clear()
    {
        order_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    qsizetype count() const { return index_.size(); }
    qint64 totalCost() const { return totalCost_; }

private:
    struct Entry {
        Key key;
        Value value;
        qint64 cost;
    };

    qint64 costLimit_;
    qsizetype countLimit_;
    qint64 totalCost_ = 0;
    std::list<Entry> order_;
    QHash<Key, typename std::list<Entry>::iterator> index_;
};

} // namespace vesk
