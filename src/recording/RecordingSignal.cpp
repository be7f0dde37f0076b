/*
 * Lets a coroutine await a one-shot report: resolve() stores an outcome, and wait() suspends until
 * there is one, then returns or rethrows it. A time-out and the caller's cancellation end a
 * running wait through resolve() as well, so they are stored like a report and a later wait()
 * throws them again.
 */
#include "recording/RecordingSignal.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"

#include <QFuture>
#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace vesk {

RecordingSignal::RecordingSignal(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent)
    , timeout_(timeout)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { resolve(std::make_exception_ptr(VeskError(timeoutSentence()))); });
}

QString RecordingSignal::timeoutSentence()
{
    return QStringLiteral("The recording service did not finish its request. Please try again.");
}

void RecordingSignal::resolve(std::exception_ptr error)
{
    if (result_) return;
    result_ = std::move(error);
    if (waiter_) {
        // The waiter resumes on a later turn of the event loop, never inside the call that resolved.
        waiter_->finish();
        waiter_.reset();
    }
}

QCoro::Task<> RecordingSignal::wait(std::shared_ptr<CancellableTask> caller)
{
    if (caller && caller->isCancelled()) throw CancellationError();
    if (!result_) {
        // A local guard, since the signal may be destroyed during the await and its members may
        // not be read then.
        QPointer<RecordingSignal> self(this);
        waiter_.emplace();
        waiter_->start();
        // A QPromise destroyed unfinished still finishes its future, so this wait also resumes
        // when the signal goes away or another wait() replaces the promise.
        QFuture<void> resumed = waiter_->future();
        timer_.start(timeout_);
        QMetaObject::Connection onCancel;
        if (caller) {
            onCancel = connect(caller.get(), &CancellableTask::cancelRequested, this,
                               [this] { resolve(std::make_exception_ptr(CancellationError())); }, Qt::QueuedConnection);
        }
        co_await resumed;
        // The signal went away, or a second waiter took the place of this one.
        if (!self || !result_) throw CancellationError();
        disconnect(onCancel);
        timer_.stop();
    }
    if (*result_) std::rethrow_exception(*result_);
}

} // namespace vesk
