#include "platform/screen/XcbServerClock.h"

#include "platform/input/InputEventClock.h"
#include "platform/screen/XcbConnection.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vesk {

namespace {

// How far before the asking the server's time may lie and still be our clock's: its coarse clock ticks a few
// milliseconds late, another machine's stands anywhere.
constexpr std::chrono::milliseconds sameClock{20};

} // namespace

XcbServerClock::XcbServerClock(XcbConnection& connection)
    : x_(connection)
{
    xcb_connection_t* c = x_.get();
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(c, &xcb_sync_id);
    if (!data || !data->present) return;
    // Asked together: the server answers them in order, the version first, as the extension wants.
    const xcb_sync_initialize_cookie_t initialized = xcb_sync_initialize(c, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION);
    const xcb_sync_list_system_counters_cookie_t listed = xcb_sync_list_system_counters(c);
    XcbReply<xcb_sync_initialize_reply_t> version(xcb_sync_initialize_reply(c, initialized, nullptr));
    XcbReply<xcb_sync_list_system_counters_reply_t> counters(xcb_sync_list_system_counters_reply(c, listed, nullptr));
    if (!version || !counters) return;
    // Walked by hand: each entry is a counter, a resolution, a name's length and the name, padded to four
    // bytes; libxcb's iterator takes the name from the wrong place.
    const auto* entry = reinterpret_cast<const std::uint8_t*>(xcb_sync_list_system_counters_counters_iterator(counters.get()).data);
    const auto* end = reinterpret_cast<const std::uint8_t*>(counters.get()) + sizeof(xcb_sync_list_system_counters_reply_t)
                    + 4 * size_t(counters->length);
    constexpr size_t head = 4 + 8 + 2;
    for (std::uint32_t i = 0; i < counters->counters_len && entry + head <= end; ++i) {
        std::uint16_t length = 0;
        std::memcpy(&length, entry + 12, sizeof length);
        if (entry + head + length > end) break;
        if (length == 10 && std::memcmp(entry + head, "SERVERTIME", 10) == 0) {
            std::memcpy(&counter_, entry, sizeof counter_);
            return;
        }
        entry += (head + length + 3) / 4 * 4;
    }
}

std::optional<XcbServerClock::Question> XcbServerClock::ask()
{
    if (counter_ == XCB_NONE) return std::nullopt;
    const Clock::time_point asked = Clock::now();
    return Question{xcb_sync_query_counter(x_.get(), counter_), asked};
}

std::optional<XcbServerClock::Clock::time_point> XcbServerClock::answer(const Question& question)
{
    XcbReply<xcb_sync_query_counter_reply_t> reply(xcb_sync_query_counter_reply(x_.get(), question.cookie, nullptr));
    const Clock::time_point now = Clock::now();
    if (!reply) return std::nullopt;
    const auto server = InputEventClock::fromServerTime(reply->counter_value.lo, now.time_since_epoch());
    if (!server) return std::nullopt;
    const Clock::time_point at{std::chrono::duration_cast<Clock::duration>(*server)};
    if (at < question.asked - sameClock) return std::nullopt;
    return std::clamp(at, question.asked, now);
}

void XcbServerClock::forget(const Question& question)
{
    xcb_discard_reply(x_.get(), question.cookie.sequence);
}

} // namespace vesk
