#pragma once

#include "capture/CaptureConfiguration.h"
#include "capture/CaptureFilter.h"
#include "platform/screen/ScreenWindow.h"

#include <QImage>

#include <qcoro/qcorotask.h>

namespace vesk {

// Every picture of the screen a capture takes comes from here, so Vesk's own windows stay out of all alike.
// Stills are taken one at a time on a thread of their own: the server sends a whole screen at once, and
// reading and converting it would keep every Vesk window from answering meanwhile.
class CaptureStill {
public:
    // One still of a display through a content filter: grabbed, cleaned, the pointer drawn in, scaled; on a
    // later turn of the event loop. Throws PlatformError when the screen cannot be read.
    static QCoro::Task<QImage> capture(CaptureFilter filter, CaptureConfiguration configuration);

    // The client area of a window, whole where the grabber composes, with the pointer drawn in when asked;
    // on a later turn of the event loop. Throws PlatformError, also when the window has closed.
    static QCoro::Task<QImage> window(ScreenWindow window, bool showsCursor);

    // A root rectangle in pixels without Vesk's own windows where the grabber composes, else as the screen
    // shows it; on a later turn of the event loop. Throws PlatformError.
    static QCoro::Task<QImage> screen(QRect nativeRect);
};

} // namespace vesk
