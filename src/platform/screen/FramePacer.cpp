/*
 * Keeps a tick number and turns it into a time when asked. A loop sleeps until the deadline, takes
 * its frame and calls advance(), the one method that moves the tick. No lock guards the tick.
 */
#include "platform/screen/FramePacer.h"

#include <algorithm>
#include <cerrno>

#include <time.h>

namespace vesk {

FramePacer::FramePacer(int framesPerSecond, Clock::time_point first)
    : rate_(std::max(1, framesPerSecond))
    , first_(first)
{
}

FramePacer::Clock::time_point FramePacer::at(qint64 tick) const
{
    // Whole seconds and the remainder apart, so the product never overflows in a long recording.
    const qint64 seconds = tick / rate_;
    const qint64 rest = tick % rate_;
    // At 30 a second, tick 100 is 3 s and 10 ticks over, so 3.333333333 s after the first.
    return first_ + std::chrono::seconds(seconds) + std::chrono::nanoseconds(rest * 1'000'000'000 / rate_);
}

FramePacer::Clock::time_point FramePacer::deadline() const
{
    return at(tick_);
}

FramePacer::Clock::time_point FramePacer::deadlineBefore(Clock::time_point time) const
{
    if (time <= first_) return first_;
    // The interval is rounded down, so the division only estimates the tick; the loops step to the
    // exact one.
    qint64 tick = std::chrono::duration_cast<std::chrono::nanoseconds>(time - first_).count() / (1'000'000'000 / rate_);
    while (at(tick + 1) <= time) ++tick;
    while (tick > 0 && at(tick) > time) --tick;
    return at(tick);
}

qint64 FramePacer::advance(Clock::time_point now)
{
    const qint64 next = tick_ + 1;
    tick_ = next;
    if (now < at(next)) return 0;
    const qint64 interval = 1'000'000'000 / rate_;
    // At 10 a second, leaving tick 0 at 350 ms: next is 1, due at 100 ms, and 250 / 100 adds 2.
    // The tick becomes 3 and 2 are returned as skipped.
    tick_ += std::chrono::duration_cast<std::chrono::nanoseconds>(now - at(next)).count() / interval;
    while (at(tick_ + 1) <= now) ++tick_;
    while (at(tick_) > now) --tick_;
    return tick_ - next;
}

qint64 FramePacer::due(Clock::time_point until) const
{
    if (until < at(tick_)) return 0;
    const qint64 interval = 1'000'000'000 / rate_;
    qint64 last = tick_ + std::chrono::duration_cast<std::chrono::nanoseconds>(until - at(tick_)).count() / interval;
    while (at(last + 1) <= until) ++last;
    while (at(last) > until) --last;
    // Both ends count: the current tick's deadline has come too.
    return last - tick_ + 1;
}

void FramePacer::sleep() const
{
    // steady_clock is CLOCK_MONOTONIC here; an absolute sleep does not add the time the call itself takes.
    const auto since = deadline().time_since_epoch();
    timespec until{};
    until.tv_sec = time_t(std::chrono::duration_cast<std::chrono::seconds>(since).count());
    until.tv_nsec = long((since - std::chrono::seconds(until.tv_sec)).count());
    // A signal can end the sleep early; the deadline is absolute, so it is simply slept on again.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace vesk
