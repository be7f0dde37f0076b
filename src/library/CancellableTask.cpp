/*
 * Latches cancellation and completion as one-way flags, so each signal is emitted at most once.
 */
#include "library/CancellableTask.h"

#include <qcoro/qcorofuture.h>

namespace vesk {

CancellableTask::CancellableTask(QObject* parent)
    : QObject(parent)
{
    end_.start();
}

void CancellableTask::cancel()
{
    if (cancelled_ || finished_) return;
    cancelled_ = true;
    Q_EMIT cancelRequested();
}

void CancellableTask::finish()
{
    if (finished_) return;
    finished_ = true;
    end_.finish();
    Q_EMIT finished();
}

QCoro::Task<> CancellableTask::ended()
{
    if (finished_) co_return;
    // Held in the coroutine's own frame, since the task may be destroyed while this waits.
    QFuture<void> end = end_.future();
    co_await end;
}

} // namespace vesk
