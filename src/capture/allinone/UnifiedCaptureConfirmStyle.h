#pragma once

#include <QColor>

class QPushButton;

namespace vesk {

// The all-in-one toolbar's confirm button: ink on mint (mint at 75% while pressed) when it can confirm, faint
// white on a faint white plate when it cannot, on a rounded plate of radius 8. Given as the button's own
// style sheet, which wins over the style sheet of the overlay around it.
class UnifiedCaptureConfirmStyle {
public:
    static void apply(QPushButton* button);

    static QColor foreground(bool enabled);
    static QColor background(bool enabled, bool pressed);
};

} // namespace vesk
