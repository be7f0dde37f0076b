#pragma once

#include <QRect>

#include <optional>

#include "platform/screen/XcbConnection.h"

#include <xcb/xcb.h>

namespace vesk {

// Where a client window is on the root window now.
class XcbWindowGeometry {
public:
    QRect frameRect;   // the top-level ancestor (the window manager's frame, or the window itself)
    QRect clientRect;  // the client area less _GTK_FRAME_EXTENTS
    QPoint clientOffset; // clientRect's corner inside the client window

    // The requests `of` needs, sent without waiting for their answers.
    struct Request {
        xcb_window_t window = XCB_WINDOW_NONE;
        xcb_get_geometry_cookie_t geometry{};
        xcb_translate_coordinates_cookie_t origin{};
        xcb_query_tree_cookie_t tree{};
        XcbPropertyRequest extents;
    };
    static Request ask(XcbConnection& x, xcb_window_t window);

    // None when the window no longer exists. Each request is answered once.
    static std::optional<XcbWindowGeometry> of(XcbConnection& x, xcb_window_t window);
    static std::optional<XcbWindowGeometry> of(XcbConnection& x, const Request& request);

    // The child of the root window that holds the window (its frame), or the window itself.
    static xcb_window_t topLevelOf(XcbConnection& x, xcb_window_t window);
};

} // namespace vesk
