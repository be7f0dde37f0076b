#pragma once

#include "capture/CaptureConfiguration.h"
#include "capture/CaptureFilter.h"

#include <QImage>

namespace vesk {

// Every picture of the screen a capture takes comes from here, so Vesk's own windows stay out of all alike.
class CaptureStill {
public:
    // One still of a display through a content filter: grabbed, cleaned, the pointer drawn in, scaled.
    // Throws PlatformError when the screen cannot be read.
    static QImage capture(const CaptureFilter& filter, const CaptureConfiguration& configuration);

    // A root rectangle in pixels without Vesk's own windows where the grabber composes, else as the screen
    // shows it. Throws PlatformError.
    static QImage screen(const QRect& nativeRect);
};

} // namespace vesk
