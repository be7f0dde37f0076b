#pragma once

#include "platform/Alerts.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace vesk {

// Alerts as modal message boxes over the active window.
class MessageBoxAlerts : public Alerts {
public:
    int run(const Alert& alert) override;

    // The box that shows `alert`, not yet shown; each choice's button carries its index in `alert.buttons`
    // as the property "vesk.index".
    static std::unique_ptr<QMessageBox> box(const Alert& alert, QWidget* parent);
};

} // namespace vesk
