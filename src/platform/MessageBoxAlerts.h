#pragma once

#include "platform/Alerts.h"

namespace vesk {

// Alerts as modal message boxes over the active window.
class MessageBoxAlerts : public Alerts {
public:
    int run(const Alert& alert) override;
};

} // namespace vesk
