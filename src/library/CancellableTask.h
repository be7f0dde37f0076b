#pragma once

#include <QObject>
#include <QPromise>

#include <qcoro/qcorotask.h>

namespace vesk {

// A piece of running work that others can ask to stop and then await until it has really ended. The work
// checks `isCancelled()` between its steps and calls `finish()` when it is over, whichever way it ended.
class CancellableTask : public QObject {
    Q_OBJECT
public:
    explicit CancellableTask(QObject* parent = nullptr);

    void cancel();
    bool isCancelled() const { return cancelled_; }

    void finish();
    bool isFinished() const { return finished_; }

    // Resumes once `finish()` has been called, or once the task is destroyed unfinished; at once when it
    // already was finished. The waiter does not resume inside `finish()` but on a later turn of the event loop.
    QCoro::Task<> ended();

Q_SIGNALS:
    void cancelRequested();
    void finished();

private:
    bool cancelled_ = false;
    bool finished_ = false;
    // Its future outlives this object, so a waiter resumes even when the owner drops the task right after
    // finishing it (a queued signal would be dropped with its sender).
    QPromise<void> end_;
};

} // namespace vesk
