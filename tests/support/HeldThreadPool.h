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
    {
        for (int i = 0; i < threads_; ++i) QThreadPool::globalInstance()->start([this] { gate_.acquire(); });
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release()
    {
        gate_.release(threads_);
        threads_ = 0;
    }

private:
    int threads_;
    QSemaphore gate_;
};

} // namespace vesk::test
