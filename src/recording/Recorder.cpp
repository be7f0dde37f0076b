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
    return !isPreparing() && session_.phase() == RecordingSession::Phase::idle && !session_.task;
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
    session_.cancel();
}

void Recorder::pauseOrResume()
{
    const auto phase = session_.phase();
    if (session_.task || (phase != RecordingSession::Phase::recording && phase != RecordingSession::Phase::paused)) {
        return;
    }
    Q_EMIT pauseOrResumeRequested();
}

void Recorder::requestRestart()
{
    const auto phase = session_.phase();
    if (session_.task || session_.stopRequested()
        || (phase != RecordingSession::Phase::recording && phase != RecordingSession::Phase::paused)) {
        return;
    }
    Q_EMIT restartRequested();
}

} // namespace vesk
