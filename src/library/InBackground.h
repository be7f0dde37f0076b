#pragma once

#include "library/LaterResult.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

namespace vesk {

namespace background {

// What the work ended with: its value, or the exception it threw (a failed QFuture only says it was cancelled).
template<typename T>
struct Ending {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<T> ended(QFuture<Ending<T>> running)
{
    QCoro::Task<Ending<T>> waiting = laterResult(running);
    Ending<T> ending = co_await std::move(waiting);
    if (ending.error) std::rethrow_exception(ending.error);
    if constexpr (!std::is_void_v<T>) co_return std::move(*ending.value);
}

} // namespace background

// Runs blocking work on a thread pool (the shared one unless given) and resumes the caller on a later turn of
// its event loop with the work's result, or rethrows the work's own exception unchanged. The work starts at
// once and runs to its end even when nobody awaits it any more: whoever awaits checks that its owner is still
// there. Work that blocks on or joins a thread that may itself need the shared pool goes to a pool of its own.
// Not a coroutine itself: a coroutine frame holding the caller's lambda trips GCC's linkage check.
template<typename Work, typename T = std::invoke_result_t<Work>>
QCoro::Task<T> inBackground(Work work, QThreadPool* pool = QThreadPool::globalInstance())
{
    QFuture<background::Ending<T>> running = QtConcurrent::run(pool, [work = std::move(work)]() mutable {
        background::Ending<T> ending;
        try {
            if constexpr (std::is_void_v<T>) {
                work();
                ending.value = true;
            } else {
                ending.value.emplace(work());
            }
        } catch (...) {
            ending.error = std::current_exception();
        }
        return ending;
    });
    return background::ended<T>(std::move(running));
}

} // namespace vesk
