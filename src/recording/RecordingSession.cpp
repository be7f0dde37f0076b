#include "recording/RecordingSession.h"

namespace vesk {

void RecordingSession::setPhase(Phase phase)
{
    if (phase == phase_) return;
    phase_ = phase;
    if (phase == Phase::idle) stopRequested_ = false;
    Q_EMIT phaseChanged();
}

bool RecordingSession::stop()
{
    if ((phase_ == Phase::idle && !task) || phase_ == Phase::finishing || stopRequested_) return false;
    stopRequested_ = true;
    if (!task) setPhase(Phase::finishing);
    return true;
}

void RecordingSession::cancel()
{
    if (task) task->cancel();
    task.reset();
    setPhase(Phase::idle);
}

} // namespace vesk
