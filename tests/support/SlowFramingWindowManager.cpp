/*
 * Acts as the window manager of a test display on a thread of its own. The constructor connects
 * and claims the root window's redirected requests, and only if both succeed does the thread
 * start, so a joinable thread means a working manager. run() then handles map and configure
 * requests one at a time, with a table from each window to its frame. Once the thread runs, it
 * alone uses the connection, and stopping_ is what it shares with the destructor.
 */
#include "support/SlowFramingWindowManager.h"

#include "platform/screen/XcbConnection.h"
#include "support/XvfbSession.h"

#include <QHash>

#include <xcb/xcb.h>

#include <poll.h>

namespace vesk::test {

SlowFramingWindowManager::SlowFramingWindowManager(const XvfbSession& x, std::chrono::milliseconds hold)
    : hold_(hold)
{
    try {
        x_ = std::make_unique<XcbConnection>(x.display());
    } catch (const std::exception&) {
        return;
    }
    xcb_connection_t* c = x_->get();
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The X server lets one client at a time select substructure redirect on a window, so an error
    // here reveals another window manager. The checked request waits for that answer.
    if (xcb_generic_error_t* error = xcb_request_check(c, xcb_change_window_attributes_checked(c, x_->root(), XCB_CW_EVENT_MASK, &mask))) {
        std::free(error);
        return;
    }
    thread_ = std::thread([this] { run(); });
}

SlowFramingWindowManager::~SlowFramingWindowManager()
{
    stopping_ = true;
    // The join waits for a hold in progress to end, and it comes before the connection is
    // destroyed.
    if (thread_.joinable()) thread_.join();
}

void SlowFramingWindowManager::run()
{
    xcb_connection_t* c = x_->get();
    const xcb_window_t root = x_->root();
    // Each framed window's frame.
    QHash<xcb_window_t, xcb_window_t> frames;
    pollfd server{xcb_get_file_descriptor(c), POLLIN, 0};
    while (!stopping_ && !xcb_connection_has_error(c)) {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        // With no event waiting, sleep until the server sends something, but for 50 ms at most, so
        // that stopping_ is noticed on a silent display.
        if (!event) {
            ::poll(&server, 1, 50);
            continue;
        }
        // The top bit marks events sent by another client; masking it off leaves the event's type.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_REQUEST: {
            const xcb_window_t window = reinterpret_cast<xcb_map_request_event_t*>(event.get())->window;
            // A window framed earlier is only mapped again; a second frame would nest it wrongly.
            if (frames.contains(window)) {
                xcb_map_window(c, window);
                break;
            }
            XcbReply<xcb_get_geometry_reply_t> asked(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
            // No geometry means the window has gone since it asked.
            if (!asked) break;
            const xcb_window_t frame = xcb_generate_id(c);
            // Moves and resizes the window asks for come here, as for windows on the root.
            const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
            xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, root, 0, 0, asked->width, asked->height, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &redirect);
            // Put into the frame one pixel in, then moved to its corner: the move is the notice.
            xcb_reparent_window(c, window, frame, 1, 1);
            const uint32_t inside[] = {0, 0, asked->width, asked->height};
            xcb_configure_window(c, window,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 inside);
            // Without this flush the requests could sit in the connection's buffer during the
            // sleep, and the client would not see its window at the corner.
            xcb_flush(c);
            frames.insert(window, frame);
            // Sleeping on the event thread holds up other windows' requests too.
            std::this_thread::sleep_for(hold_);
            const uint32_t place[] = {uint32_t(asked->x), uint32_t(asked->y)};
            xcb_configure_window(c, frame, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
            xcb_map_window(c, window);
            xcb_map_window(c, frame);
            break;
        }
        case XCB_CONFIGURE_REQUEST: {
            const auto* asked = reinterpret_cast<xcb_configure_request_event_t*>(event.get());
            // A window without a frame gives 0, which is no valid window id.
            const xcb_window_t frame = frames.value(asked->window);
            // For a framed window the frame is asked, as the window's own position is relative to
            // the frame and stays 0, 0.
            XcbReply<xcb_get_geometry_reply_t> now(
                xcb_get_geometry_reply(c, xcb_get_geometry(c, frame ? frame : asked->window), nullptr));
            if (!now) break;
            const auto has = [&](uint16_t field) { return (asked->value_mask & field) != 0; };
            // Fields the client left out keep their present values: a request for width 300 alone
            // on a frame at 40, 60 leaves it at 40, 60.
            const int16_t x = has(XCB_CONFIG_WINDOW_X) ? asked->x : now->x;
            const int16_t y = has(XCB_CONFIG_WINDOW_Y) ? asked->y : now->y;
            const uint16_t width = has(XCB_CONFIG_WINDOW_WIDTH) ? asked->width : now->width;
            const uint16_t height = has(XCB_CONFIG_WINDOW_HEIGHT) ? asked->height : now->height;
            const uint32_t all = XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT;
            const uint32_t outside[] = {uint32_t(x), uint32_t(y), width, height};
            if (!frame) {
                xcb_configure_window(c, asked->window, all, outside);
                break;
            }
            xcb_configure_window(c, frame, all, outside);
            const uint32_t inside[] = {0, 0, width, height};
            // The window fills its frame from the corner, so only the frame carries the position
            // on the screen.
            xcb_configure_window(c, asked->window, all, inside);
            // A framed window learns its place on the screen from the window manager's notice.
            xcb_configure_notify_event_t notice{};
            notice.response_type = XCB_CONFIGURE_NOTIFY;
            notice.event = asked->window;
            notice.window = asked->window;
            // These are root coordinates, since the frame is a child of the root; the server's own
            // notice would give the position within the frame.
            notice.x = x;
            notice.y = y;
            notice.width = width;
            notice.height = height;
            xcb_send_event(c, 0, asked->window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&notice));
            break;
        }
        default:
            break;
        }
        // A break inside a case leaves only the switch, so requests queued there are still sent
        // here.
        xcb_flush(c);
    }
}

} // namespace vesk::test
