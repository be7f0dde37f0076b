#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QUuid>

#include <optional>

namespace vesk {

// Decoded pictures of image marks, keyed by their overlay's id. Holds at most 256 pictures and 128 MiB of
// pixels (bytes per row × height each); the least recently used go first.
class OverlayPictureCache {
public:
    static constexpr qsizetype countLimit = 256;
    static constexpr qint64 costLimit = 134'217'728;

    std::optional<QImage> find(const QUuid& id);
    // A picture larger than the whole cost limit is not kept.
    void insert(const QUuid& id, const QImage& picture);

    qsizetype count() const { return m_pictures.size(); }
    qint64 cost() const { return m_cost; }

private:
    QHash<QUuid, QImage> m_pictures;
    QList<QUuid> m_recent; // least recently used first
    qint64 m_cost = 0;
};

} // namespace vesk
