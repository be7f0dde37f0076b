#pragma once

#include <QFuture>
#include <QPromise>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>

namespace vesk {

// One worker thread that runs posted work items one at a time, in the order they were posted; delayed items
// run once their time has come. The state a queue owns needs no lock. Destroying the queue runs what was
// already posted for now and drops delayed items that are not due.
class SerialQueue {
public:
    explicit SerialQueue(QString name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> work);
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work);
    // Runs the work on the queue and returns once it has run (never call it from the queue itself).
    void runAndWait(const std::function<void()>& work);

    // Runs the work on the queue; the future holds its result or the exception it threw.
    template<typename Work>
    auto submit(Work work) -> QFuture<std::invoke_result_t<Work>>
    {
        using Result = std::invoke_result_t<Work>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post([promise, work = std::move(work)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                } else {
                    promise->addResult(work());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct Delayed {
        std::chrono::steady_clock::time_point due;
        std::function<void()> work;
    };
    void loop();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> items_;
    std::deque<Delayed> delayed_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vesk
