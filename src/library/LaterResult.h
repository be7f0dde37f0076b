#pragma once

#include <QFuture>
#include <QFutureWatcher>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace vesk {

// The future's result, always delivered on a later turn of the event loop, even when the work had already
// finished: the awaiting code then never resumes inside the call that started the work.
template<typename T>
QCoro::Task<T> laterResult(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    watcher.setFuture(future); // a finished future still reports through a posted event
    auto finished = qCoro(&watcher, &QFutureWatcherBase::finished);
    co_await finished;
    co_return future.result();
}

} // namespace vesk
