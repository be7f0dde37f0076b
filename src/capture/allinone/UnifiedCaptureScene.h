#pragma once

#include "capture/FrozenSnapshot.h"
#include "capture/allinone/UnifiedCaptureWindow.h"

#include <QList>

namespace vesk {

// What the all-in-one overlay works on: every display frozen, and the windows it can pick, front to back.
struct UnifiedCaptureScene {
    FrozenSnapshot snapshot;
    QList<UnifiedCaptureWindow> windows;

    // The snapshot's displays, in its order.
    QList<FrozenDisplay> displays() const;
};

} // namespace vesk
