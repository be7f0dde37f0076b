/*
 * Talks to the X server about a window's desktop, input shape and place. Changes go over the
 * shared connection and are flushed at once, since no reply is waited for that would send them.
 * The position is asked on Qt's own connection and converted from device pixels to Qt's screen
 * space.
 */
#include "platform/screen/FloatingWindow.h"

#include "platform/screen/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace vesk::FloatingWindow {

namespace {

// Null both off X11 and when the shared connection throws, so callers have one case to handle.
XcbConnection* x11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    try {
        return XcbConnection::shared().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A point in device pixels in Qt's screen space: Qt keeps each screen's device origin and scales the rest.
QPoint fromDevicePixels(QPoint device, const QWindow& window)
{
    // The window's own screen serves when the point lies on none, as with a corner dragged off the
    // edge.
    QScreen* on = window.screen();
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect points = screen->geometry();
        const QSizeF pixels = QSizeF(points.size()) * screen->devicePixelRatio();
        if (QRect(points.topLeft(), pixels.toSize()).contains(device)) on = screen;
    }
    if (!on) return device;
    const QPoint origin = on->geometry().topLeft();
    // With an origin of (1920, 0) and a ratio of 2, device point (2120, 100) becomes (2020, 50):
    // only the distance from the origin is scaled.
    return (device - origin) / on->devicePixelRatio() + origin;
}

} // namespace

void showOnAllDesktops(QWindow* window)
{
    XcbConnection* x = x11();
    if (!x || !window) return;
    // winId() creates the native window if there is none yet, so the property can be in place
    // before mapping.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const uint32_t everyDesktop = 0xFFFFFFFF;
    // Read when the window is mapped; a window already shown also asks the window manager directly.
    xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, id, x->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                        &everyDesktop);
    if (window->isVisible()) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = x->atom("_NET_WM_DESKTOP");
        message.data.data32[0] = everyDesktop;
        message.data.data32[1] = 2; // from a pager-like source: honoured by every window manager
        // Sent to the root with the substructure masks, because that is where a window manager
        // listens for such requests.
        xcb_send_event(x->get(), 0, x->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(x->get());
}

void announceClickThrough(QWindow* window)
{
    XcbConnection* x = x11();
    // The handle is tested first because winId() would otherwise create the window.
    if (!x || !window || !window->handle()) return;
    // Setting zero rectangles leaves an empty region, unlike removing the shape, which would make
    // the whole window take clicks again.
    xcb_shape_rectangles(x->get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, 0, nullptr);
    xcb_flush(x->get());
}

std::optional<QPoint> position(QWindow* window)
{
    const auto* qt = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!qt || !qt->connection() || !window || !window->handle()) return std::nullopt;
    xcb_connection_t* c = qt->connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    if (!geometry) return std::nullopt;
    // The geometry's own x and y are relative to the parent, which may be a window manager's
    // frame, so the corner is translated to the root instead.
    const XcbReply<xcb_translate_coordinates_reply_t> corner(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, geometry->root, 0, 0), nullptr));
    if (!corner) return std::nullopt;
    return fromDevicePixels(QPoint(corner->dst_x, corner->dst_y), *window);
}

bool translucent()
{
    XcbConnection* x = x11();
    return x && x->compositorRuns();
}

} // namespace vesk::FloatingWindow
