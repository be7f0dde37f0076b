#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vesk::test {

// Paints a patch of the root window of a display, until it goes, with the count of 10 ms steps since it began, as a colour
// that survives H.264 whole: each frame of a recording of the root then tells when the screen it shows was
// painted.
class ScreenClock {
public:
    using Clock = std::chrono::steady_clock;
    // Milliseconds a count lasts.
    static constexpr int step = 10;

    explicit ScreenClock(const QString& display);
    ~ScreenClock();
    ScreenClock(const ScreenClock&) = delete;
    ScreenClock& operator=(const ScreenClock&) = delete;

    // The count the clock shows at `at`.
    int countAt(Clock::time_point at) const;
    int now() const { return countAt(Clock::now()); }
    // The counts the frames of the video at `path` show, in their order; each is taken as the one nearest after
    // the one before, as the colours count to 4096 (41 s) and start again.
    static std::vector<int> countsIn(const QString& path);

private:
    const Clock::time_point zero_ = Clock::now();
    std::atomic<bool> running_ = true;
    std::thread painter_;
};

} // namespace vesk::test
