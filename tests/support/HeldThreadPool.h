#pragma once

#include <QSemaphore>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace vesk::test {

// Keeps every thread of the shared pool waiting until released, so background work queued meanwhile (an
// export, say) starts only then: a test can stop such work before it has done anything.
class HeldThreadPool {
public:
    HeldThreadPool()
        : count_(QThreadPool::globalInstance()->maxThreadCount())
    {
        for (int i = 0; i < count_; ++i) QThreadPool::globalInstance()->start([gate = gate_] { gate->acquire(); });
    }
    ~HeldThreadPool() { release(); }
    HeldThreadPool(const HeldThreadPool&) = delete;
    HeldThreadPool& operator=(const HeldThreadPool&) = delete;

    void release()
    {
        if (std::exchange(released_, true)) return;
        gate_->release(count_);
    }

private:
    int count_;
    bool released_ = false;
    std::shared_ptr<QSemaphore> gate_ = std::make_shared<QSemaphore>(0);
};

} // namespace vesk::test
