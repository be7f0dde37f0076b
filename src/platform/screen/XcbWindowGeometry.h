#pragma once

#include <QRect>

#include <optional>

#include <xcb/xcb.h>

namespace vesk {

class XcbConnection;

// Where a client window is on the root window now.
class XcbWindowGeometry {
public:
    QRect frameRect;   // the top-level ancestor (the window manager's frame, or the window itself)
    QRect clientRect;  // the client area less _GTK_FRAME_EXTENTS
    QPoint clientOffset; // clientRect's corner inside the client window

    // None when the window no longer exists.
    static std::optional<XcbWindowGeometry> of(XcbConnection& x, xcb_window_t window);

    // The child of the root window that holds the window (its frame), or the window itself.
    static xcb_window_t topLevelOf(XcbConnection& x, xcb_window_t window);
};

} // namespace vesk
