#pragma once

#include <QtGlobal>

#include <chrono>

namespace vesk {

// Ticks at fixed absolute deadlines first + k / rate, so rounding never accumulates: after an hour the
// deadline is exactly an hour on. A frame that runs past the next deadlines skips all but the latest of
// them, which is taken at once: a slow grab is followed by the next without waiting for a later deadline,
// and never by a burst catching up.
class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    FramePacer(int framesPerSecond, Clock::time_point first);

    Clock::time_point deadline() const;
    // The latest deadline at or before `time` (the first one for an earlier time).
    Clock::time_point deadlineBefore(Clock::time_point time) const;
    qint64 tick() const { return tick_; }

    // Called when the frame of the current tick is done at `now`: moves to the next deadline, or to the
    // latest one that has passed by `now`, and returns how many ticks were skipped on the way.
    qint64 advance(Clock::time_point now);

    // How many deadlines, from the current tick's on, have come by `until`: the ticks a grab loop that stops
    // then leaves without a frame.
    qint64 due(Clock::time_point until) const;

    // Sleeps on the monotonic clock until the current deadline.
    void sleep() const;

private:
    Clock::time_point at(qint64 tick) const;

    int rate_;
    Clock::time_point first_;
    qint64 tick_ = 0;
};

} // namespace vesk
