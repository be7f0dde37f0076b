#include "library/CancellableTask.h"

#include <qcoro/qcorosignal.h>

namespace vesk {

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
    Q_EMIT finished();
}

QCoro::Task<> CancellableTask::ended()
{
    if (finished_) co_return;
    co_await qCoro(this, &CancellableTask::finished);
}

} // namespace vesk
