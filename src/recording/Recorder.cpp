#include "recording/Recorder.h"

#include "library/AppModel.h"

namespace vesk {

Recorder& Recorder::shared()
{
    static auto* instance = new Recorder;
    return *instance;
}

bool Recorder::isIdle() const
{
    return !isPreparing() && session_->isIdle();
}

bool Recorder::start(RecordingMode mode)
{
    Q_EMIT startRequested(mode);
    return false;
}

void Recorder::cancelPreparation()
{
    if (!isPreparing() || AppModel::shared().recording()) return;
    if (preparation) preparation->cancel();
    preparation.reset();
    starting = false;
    session_->cancel();
}

void Recorder::pauseOrResume()
{
    // Recording or paused with no step running: exactly when a restart could be taken.
    if (!session_->canRestart()) return;
    Q_EMIT pauseOrResumeRequested();
}

void Recorder::requestRestart()
{
    if (!session_->canRestart()) return;
    Q_EMIT restartRequested();
}

} // namespace vesk
