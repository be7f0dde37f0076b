// Absolute-deadline pacing of the screen grabber.
#include "platform/screen/FramePacer.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace std::chrono;
using Clock = FramePacer::Clock;

TEST(FramePacer, DeadlinesStayExactOverLongRecordings)
{
    // 1/30 s and 1/60 s are not whole nanoseconds: adding a rounded interval would drift.
    struct Case {
        int fps;
        qint64 ticks;
        nanoseconds expected;
    };
    const Case cases[] = {
        {30, 30, seconds(1)},
        {30, 30 * 60 * 60, hours(1)},
        {60, 60 * 10 * 60 + 1, minutes(10) + nanoseconds(16'666'666)},
        {24, 24 * 90, seconds(90)},
    };
    for (const Case& c : cases) {
        const Clock::time_point first{seconds(1000)};
        FramePacer pacer(c.fps, first);
        for (qint64 i = 0; i < c.ticks; ++i) {
            // Each frame done just before its next deadline: nothing is skipped.
            ASSERT_EQ(pacer.advance(pacer.deadline() + nanoseconds(1'000'000'000 / c.fps - 1000)), 0) << c.fps;
        }
        EXPECT_EQ(pacer.deadline() - first, c.expected) << c.fps << " fps, " << c.ticks << " ticks";
    }
}

TEST(FramePacer, ALateFrameSkipsTheDeadlinesItMissedAndTakesTheLatestAtOnce)
{
    const Clock::time_point first{seconds(5)};
    FramePacer pacer(30, first);
    // Done 110 ms after the first deadline: ticks 1, 2 and 3 (33, 67, 100 ms) have passed; 1 and 2 are
    // skipped and 3 is due now.
    EXPECT_EQ(pacer.advance(first + milliseconds(110)), 2);
    EXPECT_EQ(pacer.tick(), 3);
    EXPECT_EQ(pacer.deadline() - first, nanoseconds(100'000'000));
    // Done exactly at a deadline: that one is due.
    EXPECT_EQ(pacer.advance(first + nanoseconds(166'666'666)), 1);
    EXPECT_EQ(pacer.tick(), 5);
    // Back on time, and still on the same grid.
    EXPECT_EQ(pacer.advance(pacer.deadline() + milliseconds(1)), 0);
    EXPECT_EQ(pacer.deadline() - first, nanoseconds(200'000'000));
    // Late by less than a frame: the next deadline is due at once, nothing is skipped.
    EXPECT_EQ(pacer.advance(first + milliseconds(240)), 0);
    EXPECT_EQ(pacer.deadline() - first, nanoseconds(233'333'333));
}

TEST(FramePacer, CountsTheDeadlinesThatCameWithoutAFrameByAnEnd)
{
    const Clock::time_point first{seconds(5)};
    FramePacer pacer(30, first);
    pacer.advance(first + milliseconds(10)); // tick 1 (33.3 ms) is next
    EXPECT_EQ(pacer.due(first + milliseconds(20)), 0) << "before the next deadline";
    EXPECT_EQ(pacer.due(first + nanoseconds(33'333'333)), 1) << "exactly at it";
    // Held up until after the end at 2 s: ticks 1 to 60 came and went.
    EXPECT_EQ(pacer.due(first + seconds(2)), 60);
    EXPECT_EQ(pacer.due(first + seconds(2) + milliseconds(30)), 60);
}

// A frame's time is the deadline of the slot its grab falls in, on the same exact grid.
TEST(FramePacer, AGrabBelongsToTheLatestDeadlineBeforeIt)
{
    const Clock::time_point first{seconds(5)};
    const FramePacer pacer(30, first);
    const std::pair<nanoseconds, nanoseconds> cases[] = {
        {milliseconds(-3), nanoseconds(0)},
        {nanoseconds(0), nanoseconds(0)},
        {milliseconds(33), nanoseconds(0)},
        {milliseconds(34), nanoseconds(33'333'333)},
        {nanoseconds(66'666'666), nanoseconds(66'666'666)},
        {hours(1) + milliseconds(20), hours(1)},
    };
    for (const auto& [grab, slot] : cases) EXPECT_EQ(pacer.deadlineBefore(first + grab) - first, slot) << grab.count();
}

TEST(FramePacer, SleepsUntilTheDeadline)
{
    const auto start = Clock::now();
    FramePacer pacer(60, start);
    pacer.advance(start);
    pacer.advance(Clock::now());
    pacer.sleep();
    EXPECT_GE(Clock::now(), pacer.deadline());
}
