#include "capture/allinone/UnifiedCaptureController.h"

namespace vesk {

UnifiedCaptureController& UnifiedCaptureController::shared()
{
    static auto* instance = new UnifiedCaptureController;
    return *instance;
}

void UnifiedCaptureController::setPhase(Phase phase)
{
    if (phase == phase_) return;
    phase_ = phase;
    Q_EMIT phaseChanged();
}

void UnifiedCaptureController::toggle()
{
    if (phase_ != Phase::idle) {
        if (task) task->cancel();
        return;
    }
    Q_EMIT startRequested();
}

QCoro::Task<> UnifiedCaptureController::cancelAndWait()
{
    const auto running = task;
    if (running) {
        running->cancel();
        co_await running->ended();
        if (task == running) task.reset();
    }
    setPhase(Phase::idle);
}

} // namespace vesk
