#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace vesk::test {

// Runs the event loop until the task finishes and hands back its result or rethrows its error
// (QCoro::waitFor never returns when the task throws).
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    auto drive = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    QCoro::Task<> driver = drive();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

namespace detail {

template<typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<typename T>
QCoro::Task<Outcome<T>> settle(QCoro::Task<T> task)
{
    // Awaited into a local first: GCC 12 mishandles co_await inside a braced initializer.
    Outcome<T> outcome;
    try {
        outcome.value.emplace(co_await std::move(task));
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace detail

// Runs the task to its end in a local event loop and returns its value or rethrows its error. (QCoro's own
// waitFor never returns when the task throws, and needs a default-constructible value.)
template<typename T>
T await(QCoro::Task<T> task)
{
    detail::Outcome<T> outcome = QCoro::waitFor(detail::settle(std::move(task)));
    if (outcome.error) std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

} // namespace vesk::test
