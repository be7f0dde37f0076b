#include "quickaccess/QuickAccessController.h"

namespace vesk {

QuickAccessController::QuickAccessController(AppModel& model)
    : model(model)
{
}

void QuickAccessController::show(const std::optional<CaptureItem>& item, bool activate)
{
    Q_EMIT showRequested(item, activate);
}

} // namespace vesk
