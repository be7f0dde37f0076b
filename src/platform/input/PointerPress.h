#pragma once

#include <QPointF>

namespace vesk {

// One mouse-down anywhere on the screen.
struct PointerPress {
    // Seconds on the host clock (PointerInput::now()).
    double time = 0;
    // Root-window pixels from the top-left corner.
    QPointF position;
    // 0 primary, 1 secondary, 2 middle, then the others; the user's button mapping already applied.
    int button = 0;
};

} // namespace vesk
