#include "platform/input/InputEventClock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;
using vesk::InputEventClock;

// The server's 32-bit millisecond stamps read against our clock: a stamp of the last minute, also across the
// wrap of the server's count, is taken; a later or older stamp (a server on another clock) is not.
TEST(InputEventClock, ServerStampsOfTheLastMinuteMapOntoTheSteadyClock)
{
    const nanoseconds now = milliseconds(5'000'000'123) + microseconds(456);
    const auto stamp = [](qint64 ms) { return std::uint32_t(ms); };
    EXPECT_EQ(InputEventClock::fromServerTime(stamp(5'000'000'123), now), milliseconds(5'000'000'123));
    EXPECT_EQ(InputEventClock::fromServerTime(stamp(5'000'000'000), now), milliseconds(5'000'000'000));
    EXPECT_EQ(InputEventClock::fromServerTime(stamp(4'999'940'123), now), milliseconds(4'999'940'123));
    EXPECT_EQ(InputEventClock::fromServerTime(stamp(4'999'940'122), now), std::nullopt);
    EXPECT_EQ(InputEventClock::fromServerTime(stamp(5'000'000'124), now), std::nullopt);
    // Just after our count passed a multiple of 2^32 milliseconds.
    const nanoseconds wrapped = milliseconds((qint64(1) << 32) + 10);
    EXPECT_EQ(InputEventClock::fromServerTime(std::uint32_t(4'294'967'290u), wrapped), milliseconds((qint64(1) << 32) - 6));
}

// A press acted on later keeps its moment while its work runs, nested ones too; outside them the time is now.
TEST(InputEventClock, AMomentHoldsTheRequestTimeWhileItLives)
{
    const auto now = [] { return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()); };
    {
        const InputEventClock::Moment outer(nanoseconds(1000));
        EXPECT_EQ(InputEventClock::requestTime(), nanoseconds(1000));
        {
            const InputEventClock::Moment inner(nanoseconds(2000));
            EXPECT_EQ(InputEventClock::requestTime(), nanoseconds(2000));
        }
        EXPECT_EQ(InputEventClock::requestTime(), nanoseconds(1000));
    }
    const nanoseconds before = now();
    EXPECT_GE(InputEventClock::requestTime(), before);
}

} // namespace
