#pragma once

#include "library/LaterResult.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <type_traits>

namespace vesk {

// One thread that runs work handed to it one piece at a time, in order, off the main thread. The thread
// stays for the worker's life, so per-thread state (a recognition engine) is made once. Destroying the
// worker waits for the piece that runs.
class SerialWorker {
public:
    SerialWorker()
    {
        pool_.setMaxThreadCount(1);
        pool_.setExpiryTimeout(-1);
    }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // The work's result, or its error rethrown, always on a later turn of the caller's event loop.
    template<typename Work>
    QCoro::Task<std::invoke_result_t<Work>> run(Work work)
    {
        using Result = std::invoke_result_t<Work>;
        if constexpr (std::is_void_v<Result>) {
            QFuture<std::exception_ptr> job = QtConcurrent::run(&pool_, [work = std::move(work)]() -> std::exception_ptr {
                try {
                    work();
                    return nullptr;
                } catch (...) {
                    return std::current_exception();
                }
            });
            QCoro::Task<std::exception_ptr> waiting = laterResult(std::move(job));
            const std::exception_ptr error = co_await std::move(waiting);
            if (error) std::rethrow_exception(error);
        } else {
            struct Outcome {
                std::optional<Result> value;
                std::exception_ptr error;
            };
            QFuture<Outcome> job = QtConcurrent::run(&pool_, [work = std::move(work)]() -> Outcome {
                try {
                    return {work(), nullptr};
                } catch (...) {
                    return {std::nullopt, std::current_exception()};
                }
            });
            QCoro::Task<Outcome> waiting = laterResult(std::move(job));
            Outcome outcome = co_await std::move(waiting);
            if (outcome.error) std::rethrow_exception(outcome.error);
            co_return std::move(*outcome.value);
        }
    }

private:
    QThreadPool pool_;
};

} // namespace vesk
