#pragma once

#include "platform/Alerts.h"

#include <QRect>
#include <QSize>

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

    // Where a box of `size` opens on `screen` (its available area) clear of `clearOf`, with room for the
    // window manager's frame: centred when that is clear, else above, below, left of or right of it, the
    // first of those that fits.
    static QRect placement(QSize size, const QRect& clearOf, const QRect& screen);
};

} // namespace vesk
