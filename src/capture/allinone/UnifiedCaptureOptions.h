#pragma once

#include "capture/scrolling/ScrollAxis.h"

namespace vesk {

// The choices of an all-in-one capture besides its kind and target.
struct UnifiedCaptureOptions {
    int delay = 0;  // countdown in whole seconds, valid 0...10
    bool systemAudio = false;
    bool microphone = false;
    ScrollAxis axis = ScrollAxis::vertical;
    bool automaticScrolling = false;

    bool operator==(const UnifiedCaptureOptions&) const = default;
};

} // namespace vesk
