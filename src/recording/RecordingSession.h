#pragma once

#include "library/CancellableTask.h"

#include <QObject>

#include <memory>

namespace vesk {

// One recording session: its phase and the step it runs. For now it keeps the phase and the stop request;
// writing the recorded parts comes with screen recording.
class RecordingSession : public QObject {
    Q_OBJECT
public:
    enum class Phase { restarting, idle, starting, recording, pausing, paused, resuming, finishing };

    Phase phase() const { return phase_; }
    void setPhase(Phase phase);
    // Seconds left of a restart countdown while the phase is `restarting`.
    int restartSecondsLeft = 0;

    // The running step, if any.
    std::shared_ptr<CancellableTask> task;

    // Asks the recording to end and be saved; false when there is nothing to stop or a stop was already asked.
    bool stop();
    // Drops the session and its parts.
    void cancel();

    bool stopRequested() const { return stopRequested_; }

Q_SIGNALS:
    void phaseChanged();

private:
    Phase phase_ = Phase::idle;
    bool stopRequested_ = false;
};

} // namespace vesk
