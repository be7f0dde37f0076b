#pragma once

#include "platform/screen/FrameStream.h"
#include "platform/screen/ScreenComposition.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>
#include <QRect>

#include <memory>

namespace vesk {

// Pixels of the screen: stills of a root rectangle or of a window, and frame streams.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;

    // Whether grabs are built from the windows' own pictures, so that the windows a composition leaves out
    // leave no hole; else a grab is the screen as it shows, and the caller paints over what it leaves out.
    // The first call sets up what grabs need from the display server, so that from then on a window covered
    // before a grab is whole in it where the grabber composes; it never waits for a grab in progress. Throws
    // PlatformError when the display server cannot be asked.
    virtual bool composes() = 0;

    // The rectangle of the root window in pixels, of the windows the composition keeps where the grabber
    // composes; parts outside the screen are black. Throws PlatformError.
    virtual QImage grab(const QRect& nativeRect, const ScreenComposition& composition) = 0;

    // The window's client area without decorations, unobscured and whole even where it is covered or off
    // the screen (where the grabber composes). Throws PlatformError (also when the window has closed).
    virtual QImage grabWindow(quint32 window) = 0;

    // A stream of the rectangle at the given rate, with the pointer drawn in when asked.
    virtual std::unique_ptr<FrameStream> stream(const QRect& nativeRect, double framesPerSecond, bool cursor) = 0;
};

} // namespace vesk
