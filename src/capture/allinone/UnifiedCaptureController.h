#pragma once

#include "library/CancellableTask.h"

#include <QObject>

#include <memory>

namespace vesk {

// The all-in-one capture. For now it holds its phase and running task and announces each requested start;
// the overlay comes with the all-in-one capture itself.
class UnifiedCaptureController : public QObject {
    Q_OBJECT
public:
    enum class Phase { idle, preparing, selecting, capturing };

    static UnifiedCaptureController& shared();

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);

    // The running capture, if any.
    std::shared_ptr<CancellableTask> task;

    // Cancels the running capture, or asks for a new one when idle.
    void toggle();
    // Cancels the running capture and resumes once it has ended; at once when none runs.
    QCoro::Task<> cancelAndWait();

Q_SIGNALS:
    void phaseChanged();
    void startRequested();

private:
    Phase phase_ = Phase::idle;
};

} // namespace vesk
