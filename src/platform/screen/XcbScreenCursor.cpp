/*
 * Fetches the pointer's picture, hot spot and position with one XFixes request. current() runs
 * both halves back to back, while other callers may send requests between them. ask() has to come
 * first: without a connection given, it sets the one that answer() and forget() use.
 */
#include "platform/screen/XcbScreenCursor.h"

#include "platform/screen/XcbConnection.h"

#include <xcb/xfixes.h>

#include <cstring>

namespace vesk {

XcbScreenCursor::XcbScreenCursor(std::shared_ptr<XcbConnection> connection)
    : connection_(std::move(connection))
{
}

std::optional<CursorImage> XcbScreenCursor::current()
{
    const auto question = ask();
    return question ? answer(*question) : std::nullopt;
}

std::optional<xcb_xfixes_get_cursor_image_cookie_t> XcbScreenCursor::ask()
{
    // The shared cursor is asked from the grab threads too; the first askers must not both set the connection.
    std::call_once(connected_, [this] {
        if (!connection_) connection_ = XcbConnection::shared();
    });
    XcbConnection& x = *connection_;
    if (!x.hasXfixes()) return std::nullopt;
    return xcb_xfixes_get_cursor_image(x.get());
}

std::optional<CursorImage> XcbScreenCursor::answer(xcb_xfixes_get_cursor_image_cookie_t question)
{
    XcbConnection& x = *connection_;
    XcbReply<xcb_xfixes_get_cursor_image_reply_t> reply(xcb_xfixes_get_cursor_image_reply(x.get(), question, nullptr));
    // With no error pointer passed, a failed request shows only as a null reply.
    if (!reply || reply->width == 0 || reply->height == 0) return std::nullopt;
    QImage image(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    const quint32* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply.get());
    // Reply rows follow each other without gaps: at width 24, row 2 starts at pixel 48.
    for (int y = 0; y < image.height(); ++y) {
        std::memcpy(image.scanLine(y), pixels + y * image.width(), size_t(image.width()) * 4);
    }
    // The reply's x and y place the hot spot, not the corner: x 100 with xhot 4 puts the left edge
    // at 96.
    return CursorImage{image, QPoint(reply->xhot, reply->yhot), QPoint(reply->x, reply->y)};
}

void XcbScreenCursor::forget(xcb_xfixes_get_cursor_image_cookie_t question)
{
    xcb_discard_reply(connection_->get(), question.sequence);
}

} // namespace vesk
