/*
 * Places a client window on the root window in two steps: `ask` sends the requests, and `of`
 * collects their replies and turns them into rectangles. Further round trips are made just for a
 * window inside a frame, whose ancestors are climbed until the child of the root is found.
 */
#include "platform/screen/XcbWindowGeometry.h"

#include "platform/screen/XcbConnection.h"

namespace vesk {

namespace {

std::optional<QRect> rootRect(XcbConnection& x, xcb_window_t window)
{
    // Geometry gives a position relative to the parent, so only the size is taken from it; the
    // root position comes from translating the window's own corner (0, 0).
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));
    if (!geometry || !origin) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace

XcbWindowGeometry::Request XcbWindowGeometry::ask(XcbConnection& x, xcb_window_t window)
{
    return {window, xcb_get_geometry(x.get(), window), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0),
            xcb_query_tree(x.get(), window), x.askProperty(window, x.atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 16)};
}

std::optional<XcbWindowGeometry> XcbWindowGeometry::of(XcbConnection& x, xcb_window_t window)
{
    return of(x, ask(x, window));
}

std::optional<XcbWindowGeometry> XcbWindowGeometry::of(XcbConnection& x, const Request& request)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x.get(), request.geometry, nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(x.get(), request.origin, nullptr));
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), request.tree, nullptr));
    const QByteArray extents = x.property(request.extents);
    // Checked after all four replies are collected, so a vanished window leaves none unread.
    if (!geometry || !origin) return std::nullopt;
    const QRect client(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // A window the window manager has put in a frame is asked about the frame's ancestors one after another;
    // a window of its own at the top is its own frame.
    std::optional<QRect> frame = client;
    // If the frame disappears during the climb, `rootRect` gives nothing and the client's
    // rectangle stands in for it below.
    if (tree && tree->parent != x.root() && tree->parent != XCB_WINDOW_NONE) frame = rootRect(x, topLevelOf(x, tree->parent));

    XcbWindowGeometry result;
    result.frameRect = frame.value_or(client);
    result.clientRect = client;
    // Four 32-bit values or nothing. A client of 852x652 at (100, 100) with extents 26, 26, 23, 29
    // becomes 800x600 at (126, 123), with offset (26, 23). Extents that leave no area are ignored,
    // and the whole client counts.
    if (extents.size() == 16) {
        const auto* e = reinterpret_cast<const quint32*>(extents.constData());  // left, right, top, bottom
        const QRect inner = client.adjusted(int(e[0]), int(e[2]), -int(e[1]), -int(e[3]));
        if (inner.isValid()) {
            result.clientRect = inner;
            result.clientOffset = QPoint(int(e[0]), int(e[2]));
        }
    }
    return result;
}

xcb_window_t XcbWindowGeometry::topLevelOf(XcbConnection& x, xcb_window_t window)
{
    // Each step waits for one reply, so the climb is bounded at 16. A failed query ends it at the
    // window reached so far.
    for (int depth = 0; depth < 16; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
        if (!tree || tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
    return window;
}

} // namespace vesk
