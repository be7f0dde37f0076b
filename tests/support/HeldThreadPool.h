#pragma once

#include <QSemaphore>
#include <QThreadPool>

namespace vesk::test {

// Holds every thread of the shared pool until released, so work started meanwhile waits its turn: a test
// can then act before that work runs, without racing it.
class HeldThreadPool {
public:
    HeldThreadPool()
        : threads_(QThreadPool::globalInstance()->maxThreadCount())
        , started_(threads_)
    {
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([this] {
                gate_.acquire();
                passed_.release();
            });
        }
    }
    // Waits until every holding task has passed the gate: a task still queued behind busy threads would
    // otherwise wait on a gate that no longer exists.
    ~HeldThreadPool()
    {
        release();
        passed_.acquire(started_);
    }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release()
    {
        gate_.release(threads_);
        threads_ = 0;
    }

private:
    int threads_;
    const int started_;
    QSemaphore gate_;
    QSemaphore passed_;
};

} // namespace vesk::test
