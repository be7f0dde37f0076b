#pragma once

#include "library/LaterResult.h"

#include <QtConcurrent>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace vesk {

// Runs blocking work on a thread pool (the shared one unless given) and resumes the caller on a later turn of
// its event loop with the work's result, or rethrows the work's own exception unchanged.
template<typename Work, typename T = std::invoke_result_t<Work>>
QCoro::Task<T> inBackground(Work work, QThreadPool* pool = QThreadPool::globalInstance())
{
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    QFuture<Outcome> running = QtConcurrent::run(pool, [work = std::move(work)]() mutable {
        Outcome outcome;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                outcome.value = true;
            } else {
                outcome.value.emplace(work());
            }
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
    QCoro::Task<Outcome> waiting = laterResult(running);
    Outcome outcome = co_await std::move(waiting);
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*outcome.value);
}

} // namespace vesk
