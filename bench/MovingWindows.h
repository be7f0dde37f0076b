#pragma once

// Busy screens for the recording benchmarks: every top-level window of a display moves along its own path.
#include "platform/screen/XcbConnection.h"

#include <QString>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace vesk::bench {

// Moves the windows `perSecond` times a second until `moving` turns false.
inline void moveWindows(const QString& display, const std::atomic<bool>& moving, int perSecond)
{
    XcbConnection c(display);
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), c.root()), nullptr));
    const std::vector<xcb_window_t> windows(xcb_query_tree_children(tree.get()),
                                            xcb_query_tree_children(tree.get()) + xcb_query_tree_children_length(tree.get()));
    // Absolute deadlines: a relative sleep after each step adds the step's own time and keeps the picture
    // changing less often than the recorders grab it.
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; moving; ++step) {
        for (size_t i = 0; i < windows.size(); ++i) {
            const double t = double(step) / perSecond + double(i);
            const uint32_t place[2] = {uint32_t(700 + 600 * std::sin(t * (1 + 0.3 * double(i)))),
                                       uint32_t(400 + 350 * std::cos(t * (0.7 + 0.2 * double(i))))};
            xcb_configure_window(c.get(), windows[i], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
        }
        xcb_flush(c.get());
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(qint64(step + 1) * 1'000'000'000 / perSecond));
    }
}

} // namespace vesk::bench
