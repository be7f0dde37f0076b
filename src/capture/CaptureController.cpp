#include "capture/CaptureController.h"

#include "capture/allinone/UnifiedCaptureController.h"

namespace vesk {

CaptureController& CaptureController::shared()
{
    static auto* instance = new CaptureController;
    return *instance;
}

void CaptureController::run(CaptureMode mode)
{
    Q_EMIT runRequested(mode);
}

bool CaptureController::isCapturing() const
{
    return capturing || (picker && picker->isVisible())
        || UnifiedCaptureController::shared().phase() != UnifiedCaptureController::Phase::idle;
}

QCoro::Task<> CaptureController::cancelFrozenCaptureAndWait()
{
    const auto task = frozenTask;
    if (!task) co_return;
    task->cancel();
    co_await task->ended();
    if (frozenTask == task) frozenTask.reset();
}

} // namespace vesk
