#include "platform/screen/XcbWindowGeometry.h"

#include "platform/screen/XcbConnection.h"

namespace vesk {

namespace {

std::optional<QRect> rootRect(XcbConnection& x, xcb_window_t window)
{
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), window), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr));
    if (!geometry || !origin) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

} // namespace

std::optional<XcbWindowGeometry> XcbWindowGeometry::of(XcbConnection& x, xcb_window_t window)
{
    const auto client = rootRect(x, window);
    if (!client) return std::nullopt;
    const auto frame = rootRect(x, topLevelOf(x, window));

    XcbWindowGeometry result;
    result.frameRect = frame.value_or(*client);
    result.clientRect = *client;
    const QByteArray extents = x.property(window, x.atom("_GTK_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 16);
    if (extents.size() == 16) {
        const auto* e = reinterpret_cast<const quint32*>(extents.constData());  // left, right, top, bottom
        const QRect inner = client->adjusted(int(e[0]), int(e[2]), -int(e[1]), -int(e[3]));
        if (inner.isValid()) {
            result.clientRect = inner;
            result.clientOffset = QPoint(int(e[0]), int(e[2]));
        }
    }
    return result;
}

xcb_window_t XcbWindowGeometry::topLevelOf(XcbConnection& x, xcb_window_t window)
{
    for (int depth = 0; depth < 16; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
        if (!tree || tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
    return window;
}

} // namespace vesk
