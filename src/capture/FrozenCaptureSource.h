#pragma once

#include "capture/CaptureSettings.h"
#include "capture/FrozenSnapshot.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

// Stills of every display at full resolution, taken one after the other through the capture filter.
class FrozenCaptureSource {
public:
    // Called on the main thread, which answers while the stills are taken. Checks the layout and its limits
    // before grabbing anything, asks `isCancelled` before each display and before the final layout check
    // (then throws CancellationError), and refuses a layout that changed while freezing. Throws VeskError
    // with the sentence of each check, and the errors of the wallpaper and the grab.
    static QCoro::Task<FrozenSnapshot> freeze(CaptureSettings settings, QString libraryFolder,
                                              std::function<bool()> isCancelled);
};

} // namespace vesk
