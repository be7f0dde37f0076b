#pragma once

#include "platform/screen/FrameStream.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>
#include <QRect>

#include <memory>

namespace vesk {

// Pixels of the screen: stills of a root rectangle or of a window, and frame streams.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;

    // The rectangle of the root window in pixels; parts outside the screen are black. Throws PlatformError.
    virtual QImage grab(const QRect& nativeRect) = 0;

    // The window's client area without decorations, unobscured. Throws PlatformError (also when the
    // window has closed).
    virtual QImage grabWindow(quint32 window) = 0;

    // A stream of the rectangle at the given rate, with the pointer drawn in when asked.
    virtual std::unique_ptr<FrameStream> stream(const QRect& nativeRect, double framesPerSecond, bool cursor) = 0;
};

} // namespace vesk
