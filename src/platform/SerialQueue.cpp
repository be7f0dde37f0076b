/*
 * Callers add work under one mutex and wake the worker thread, which moves due delayed items
 * behind the ready ones and runs the front item. Stopping sets a flag and joins, and the worker
 * leaves only when nothing is ready.
 */
#include "platform/SerialQueue.h"

#include <QThread>

#include <algorithm>
#include <future>

namespace vesk {

SerialQueue::SerialQueue(QString name)
{
    thread_ = std::thread([this, name] {
        QThread::currentThread()->setObjectName(name);
        loop();
    });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::post(std::function<void()> work)
{
    {
        std::lock_guard guard(lock_);
        items_.push_back(std::move(work));
    }
    wake_.notify_all();
}

void SerialQueue::postAfter(std::chrono::milliseconds delay, std::function<void()> work)
{
    {
        std::lock_guard guard(lock_);
        const auto due = std::chrono::steady_clock::now() + delay;
        // Keeps the list sorted by due time, with equal times in posting order, so the loop need
        // only look at the front.
        const auto place = std::upper_bound(delayed_.begin(), delayed_.end(), due,
                                            [](auto time, const Delayed& item) { return time < item.due; });
        delayed_.insert(place, Delayed{due, std::move(work)});
    }
    wake_.notify_all();
}

void SerialQueue::runAndWait(const std::function<void()>& work)
{
    std::promise<void> done;
    post([&] {
        work();
        done.set_value();
    });
    // The posted lambda refers to this frame's promise and the caller's work, so returning earlier
    // would leave it dangling.
    done.get_future().wait();
}

void SerialQueue::loop()
{
    std::unique_lock guard(lock_);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        while (!delayed_.empty() && delayed_.front().due <= now) {
            items_.push_back(std::move(delayed_.front().work));
            delayed_.pop_front();
        }
        if (!items_.empty()) {
            std::function<void()> work = std::move(items_.front());
            items_.pop_front();
            // Released while the work runs, so that work can itself post here without deadlocking.
            guard.unlock();
            work();
            guard.lock();
            continue;
        }
        if (stopping_) return;
        if (delayed_.empty()) {
            wake_.wait(guard);
        } else {
            wake_.wait_until(guard, delayed_.front().due);
        }
    }
}

} // namespace vesk
