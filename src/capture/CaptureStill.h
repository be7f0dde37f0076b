#pragma once

#include "capture/CaptureConfiguration.h"
#include "capture/CaptureFilter.h"

#include <QImage>

namespace vesk {

// One still of a display through a content filter: grabbed, cleaned, the pointer drawn in, scaled.
class CaptureStill {
public:
    // Throws PlatformError when the screen cannot be read.
    static QImage capture(const CaptureFilter& filter, const CaptureConfiguration& configuration);
};

} // namespace vesk
