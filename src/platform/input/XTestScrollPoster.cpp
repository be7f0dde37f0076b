/*
 * Posts wheel notches to one window by faking input on the X server. The work of a scroll runs in
 * a fixed order: read the pointer, find the window's top-level ancestor, move the pointer, ask the
 * server what now lies under it, then send the notches and the move home. The replies in between
 * decide whether any notch is sent, while the faked events are sent as checked requests whose
 * errors are collected at the end.
 */
#include "platform/input/XTestScrollPoster.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <cstdlib>

#include <optional>

namespace vesk {

namespace {

quint8 wheelButton(ScrollPoster::Direction direction)
{
    switch (direction) {
    case ScrollPoster::Direction::up:
    case ScrollPoster::Direction::shiftedLeft: return 4;
    case ScrollPoster::Direction::down:
    case ScrollPoster::Direction::shiftedRight: return 5;
    case ScrollPoster::Direction::left: return 6;
    case ScrollPoster::Direction::right: return 7;
    }
    return 5;
}

constexpr quint16 anyButtonHeld =
    XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;

// The child of the root that holds the window: the window itself, or the window manager's frame around it.
std::optional<xcb_window_t> topLevelOf(XcbConnection& x, xcb_window_t window)
{
    // Climbs one parent per round trip. A client window inside a frame gives the frame; an
    // unframed window gives itself. The root has no parent and gives itself, which never matches a
    // child of the root in scroll().
    while (true) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
        if (!tree) return std::nullopt; // gone
        if (tree->parent == x.root() || tree->parent == XCB_WINDOW_NONE) return window;
        window = tree->parent;
    }
}

// The key that gives Shift on this keyboard; XCB_NO_SYMBOL (never a real key code) when no key does.
xcb_keycode_t shiftKey(xcb_connection_t* c)
{
    // The key table is built anew for each call, so a changed keyboard layout counts at the next
    // scroll.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    if (!symbols) return XCB_NO_SYMBOL;
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, XK_Shift_L);
    const xcb_keycode_t key = keycodes ? keycodes[0] : XCB_NO_SYMBOL;
    // xcb hands the key list over to the caller, so it is freed here, after its first entry has
    // been copied.
    std::free(keycodes);
    xcb_key_symbols_free(symbols);
    return key;
}

} // namespace

XTestScrollPoster::XTestScrollPoster(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection))
{
}

XcbConnection& XTestScrollPoster::connection()
{
    if (!connection_) connection_ = XcbConnection::shared();
    return *connection_;
}

bool XTestScrollPoster::available()
{
    try {
        // The extension data belongs to xcb's own cache and must not be freed.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection().get(), &xcb_test_id);
        return extension && extension->present;
    } catch (const PlatformError&) {
        return false; // no X server
    }
}

bool XTestScrollPoster::scroll(QPoint rootPixel, quint32 window, Direction direction, int notches)
{
    XcbConnection& x = connection();
    xcb_connection_t* c = x.get();
    const auto pointerNow = [&] {
        xcb_generic_error_t* error = nullptr;
        XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, x.root()), &error));
        x.check(pointer.get(), error, "read the pointer position");
        return pointer;
    };
    const XcbReply<xcb_query_pointer_reply_t> pointer = pointerNow();
    // The mask carries modifier keys as well; only its button bits stop the scroll.
    if (pointer->mask & anyButtonHeld) return false;
    const std::optional<xcb_window_t> topLevel = topLevelOf(x, window);
    if (!topLevel) return false;

    const auto fake = [&](quint8 type, quint8 detail, QPoint at) {
        return xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME, x.root(), qint16(at.x()), qint16(at.y()), 0);
    };
    const QPoint home(pointer->root_x, pointer->root_y);
    // The requests stay in sending order. Three notches with Shift make ten: move, Shift down,
    // three presses and releases, Shift up, move home.
    QList<xcb_void_cookie_t> requests{fake(XCB_MOTION_NOTIFY, 0, rootPixel)};
    // The server moves the pointer before it answers the next request: what lies under it now takes the wheel.
    const bool onTarget = pointerNow()->child == *topLevel;
    const quint8 button = wheelButton(direction);
    const bool shifted = direction == Direction::shiftedRight || direction == Direction::shiftedLeft;
    const xcb_keycode_t shift = shifted ? shiftKey(c) : XCB_NO_SYMBOL;
    if (onTarget && shift != XCB_NO_SYMBOL) requests.append(fake(XCB_KEY_PRESS, shift, {}));
    for (int i = 0; onTarget && i < notches; ++i) {
        requests.append(fake(XCB_BUTTON_PRESS, button, {}));
        requests.append(fake(XCB_BUTTON_RELEASE, button, {}));
    }
    if (onTarget && shift != XCB_NO_SYMBOL) requests.append(fake(XCB_KEY_RELEASE, shift, {}));
    // Sent off target too, since the pointer has already been moved by then.
    requests.append(fake(XCB_MOTION_NOTIFY, 0, home));
    xcb_flush(c);
    // Errors are looked at only after everything is sent, so a refused notch cannot keep the Shift
    // release or the move home from going out.
    for (const xcb_void_cookie_t request : requests) x.check(xcb_request_check(c, request), "post a scroll event");
    return onTarget;
}

} // namespace vesk
