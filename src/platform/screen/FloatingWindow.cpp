#include "platform/screen/FloatingWindow.h"

#include "platform/screen/XcbConnection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace vesk::FloatingWindow {

namespace {

XcbConnection* x11()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    try {
        return XcbConnection::shared().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace

void showOnAllDesktops(QWindow* window)
{
    XcbConnection* x = x11();
    if (!x || !window) return;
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
        xcb_send_event(x->get(), 0, x->root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(x->get());
}

void announceClickThrough(QWindow* window)
{
    XcbConnection* x = x11();
    if (!x || !window || !window->handle()) return;
    xcb_shape_rectangles(x->get(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(window->winId()), 0, 0, 0, nullptr);
    xcb_flush(x->get());
}

bool translucent()
{
    XcbConnection* x = x11();
    return x && x->compositorRuns();
}

} // namespace vesk::FloatingWindow
