#pragma once

#include <QtGlobal>

#include <chrono>

namespace vesk {

// Ticks at fixed absolute deadlines first + k / rate, so rounding never accumulates: after an hour the
// deadline is exactly an hour on. A frame that runs past the next deadlines skips them rather than
// catching up with a burst.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    FramePacer(int framesPerSecond, Clock::time_point first);

    Clock::time_point deadline() const;
    qint64 tick() const { return tick_; }

    // Called when the frame of the current tick is done at `now`: moves to the first deadline after `now`
    // and returns how many ticks were skipped on the way.
    qint64 advance(Clock::time_point now);

    // Sleeps on the monotonic clock until the current deadline.
    void sleep() const;

private:
    Clock::time_point at(qint64 tick) const;

    int rate_;
    Clock::time_point first_;
    qint64 tick_ = 0;
};

} // namespace vesk
