#include "platform/input/XTestScrollPoster.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace vesk {

namespace {

constexpr quint8 wheelDown = 5;
constexpr quint8 wheelRight = 7;
constexpr quint16 anyButtonHeld =
    XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 | XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;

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
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection().get(), &xcb_test_id);
        return extension && extension->present;
    } catch (const PlatformError&) {
        return false; // no X server
    }
}

bool XTestScrollPoster::scroll(QPoint rootPixel, Direction direction, int notches)
{
    XcbConnection& x = connection();
    xcb_connection_t* c = x.get();
    xcb_generic_error_t* error = nullptr;
    XcbReply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, x.root()), &error));
    x.check(error, "read the pointer position");
    if (pointer->mask & anyButtonHeld) return false;

    const auto fake = [&](quint8 type, quint8 detail, QPoint at) {
        return xcb_test_fake_input_checked(c, type, detail, XCB_CURRENT_TIME, x.root(), qint16(at.x()), qint16(at.y()), 0);
    };
    const quint8 button = direction == Direction::down ? wheelDown : wheelRight;
    QList<xcb_void_cookie_t> requests{fake(XCB_MOTION_NOTIFY, 0, rootPixel)};
    for (int i = 0; i < notches; ++i) {
        requests.append(fake(XCB_BUTTON_PRESS, button, {}));
        requests.append(fake(XCB_BUTTON_RELEASE, button, {}));
    }
    requests.append(fake(XCB_MOTION_NOTIFY, 0, QPoint(pointer->root_x, pointer->root_y)));
    xcb_flush(c);
    for (const xcb_void_cookie_t request : requests) x.check(xcb_request_check(c, request), "post a scroll event");
    return true;
}

} // namespace vesk
