#pragma once

#include <xcb/sync.h>

#include <chrono>
#include <optional>

namespace vesk {

class XcbConnection;

// When the X server came to a request: its own clock, asked in line with the requests around it. The server
// counts milliseconds of the same monotonic clock as steady_clock here; a server on another machine, or one
// without the SYNC extension's server-time counter, gives no answer and the time a request was sent stands.
class XcbServerClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit XcbServerClock(XcbConnection& connection);

    // A question sent, and when.
    struct Question {
        xcb_sync_query_counter_cookie_t cookie;
        Clock::time_point asked;
    };

    // Asks for the server's time; the server answers when it comes to this request, after those sent before it.
    std::optional<Question> ask();
    // The moment the server handled the question, between its asking and now; none where it cannot be known.
    std::optional<Clock::time_point> answer(const Question& question);
    // A question whose answer is not wanted any more.
    void forget(const Question& question);

private:
    XcbConnection& x_;
    xcb_sync_counter_t counter_ = XCB_NONE;
};

} // namespace vesk
