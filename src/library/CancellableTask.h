#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

namespace vesk {

// A piece of running work that others can ask to stop and then await until it has really ended. The work
// checks `isCancelled()` between its steps and calls `finish()` when it is over, whichever way it ended.
class CancellableTask : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel();
    bool isCancelled() const { return cancelled_; }

    void finish();
    bool isFinished() const { return finished_; }

    // Resumes once `finish()` has been called; at once when it already was.
    QCoro::Task<> ended();

Q_SIGNALS:
    void cancelRequested();
    void finished();

private:
    bool cancelled_ = false;
    bool finished_ = false;
};

} // namespace vesk
