#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace vesk {
class XcbConnection;
}

namespace vesk::test {

class XvfbSession;

// A window manager for tests that frames each window as it is mapped, the way reparenting window managers
// do, but slowly: it makes the frame at the screen's top-left corner, moves the window into it and tells the
// window of its new geometry, and only after `hold` puts the frame where the window asked to be and shows
// it. A client that asks the server where its window is while the frame waits learns the corner. Moves and
// resizes asked later are done at once, with the notice the window manager sends.
class SlowFramingWindowManager {
public:
    SlowFramingWindowManager(const XvfbSession& x, std::chrono::milliseconds hold);
    ~SlowFramingWindowManager();
    SlowFramingWindowManager(const SlowFramingWindowManager&) = delete;
    SlowFramingWindowManager& operator=(const SlowFramingWindowManager&) = delete;

    // False when the screen already has a window manager or no server answered.
    bool isRunning() const { return thread_.joinable(); }

private:
    void run();

    std::unique_ptr<XcbConnection> x_;
    std::chrono::milliseconds hold_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace vesk::test
