#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>

namespace vesk::test {

// Holds every thread of the shared pool until released, so work started meanwhile waits its turn: a test
// can then act before that work runs, without racing it. A hold queued behind busy threads may start after
// this object is gone: the gate it waits on is shared, and already open by then.
class HeldThreadPool {
public:
    HeldThreadPool()
        : threads_(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < threads_; ++i) {
            QThreadPool::globalInstance()->start([gate = gate_] { gate->acquire(); });
        }
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release()
    {
        gate_->release(threads_);
        threads_ = 0;
    }

private:
    int threads_;
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>();
};

} // namespace vesk::test
