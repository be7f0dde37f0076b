#pragma once

#include "library/CancellableTask.h"

#include <QObject>
#include <QPromise>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace vesk {

// A one-shot report of the recording service (it started, or finished writing): the first outcome wins and
// is kept, so a report that comes before anybody waits is not lost. One waiter at a time, on the main thread.
class RecordingSignal : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20'000};

    explicit RecordingSignal(std::chrono::milliseconds timeout = defaultTimeout, QObject* parent = nullptr);

    // Success for a null error; later outcomes are ignored.
    void resolve(std::exception_ptr error = nullptr);
    bool isResolved() const { return result_.has_value(); }

    // Returns on success and throws the failure. Gives up after the time-out with the service's sentence,
    // and throws CancellationError when `caller` is or gets cancelled meanwhile.
    QCoro::Task<> wait(std::shared_ptr<CancellableTask> caller = nullptr);

    static QString timeoutSentence();

private:
    std::chrono::milliseconds timeout_;
    // A null pointer is success.
    std::optional<std::exception_ptr> result_;
    std::optional<QPromise<void>> waiter_;
    QTimer timer_;
};

} // namespace vesk
