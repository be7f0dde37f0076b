/*
 * Pins down the arithmetic of Time, a count of ticks over a timescale, and of TimeRange, a start
 * with a duration. Times with different timescales are added and compared as fractions, not as
 * doubles, and rounding appears where a value has to fit a coarser timescale. Infinities and
 * invalid times go through the same operators and show up in the kind of the result.
 */
#include "platform/media/Time.h"
#include "platform/media/TimeRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk::media {
namespace {

using Kind = Time::Kind;

TEST(MediaTime, SumsAndComparisonsAreExactAcrossTimescales)
{
    const Time frame(1, 30);
    EXPECT_EQ(frame + frame + frame, Time(1, 10));
    EXPECT_EQ(frame, Time(2000, 60000));
    EXPECT_EQ((Time(1, 7) + Time(1, 48000)).timescale(), 336000); // the least common multiple
    EXPECT_EQ(Time(1, 3) - Time(1, 3), Time::zero());
    // 0.1 s three times is exactly 0.3 s, unlike in doubles.
    const Time tenth = Time::fromSeconds(0.1, 60000);
    EXPECT_EQ(tenth + tenth + tenth, Time(3, 10));
    EXPECT_LT(Time(2000, 60000), Time(2001, 60000));
    EXPECT_GT(Time(1, 29), Time(1, 30));
}

TEST(MediaTime, TimescalesWhoseMultipleOverflowKeepTheLargerOne)
{
    const Time sum = Time(1, 2147483629) + Time(1, 2147483587); // two large primes
    // Their least common multiple, about 4.6e18, is too large for a timescale, so the second term
    // is converted to the larger one, where it rounds to 1 tick, and the sum is 2 ticks.
    EXPECT_EQ(sum, Time(2, 2147483629));
}

TEST(MediaTime, SecondsRoundHalvesAwayFromZero)
{
    struct Case {
        double seconds;
        qint64 value;
    };
    for (const Case& c : {Case{0.5 / 60000, 1}, Case{-0.5 / 60000, -1}, Case{1.0 / 30, 2000}, Case{2.4999 / 60000, 2}}) {
        EXPECT_EQ(Time::fromSeconds(c.seconds, 60000).value(), c.value) << c.seconds;
    }
    EXPECT_EQ(Time(5, 60000).converted(2).value(), 0);
    EXPECT_EQ(Time(15000, 60000).converted(2).value(), 1); // 0.25 s is half a tick of 1/2 s: away from zero
}

TEST(MediaTime, SpecialValuesFollowMediaTimeRules)
{
    const Time infinity = Time::fromSeconds(std::numeric_limits<double>::infinity(), 600);
    const Time minusInfinity = -infinity;
    EXPECT_EQ(infinity.kind(), Kind::PositiveInfinity);
    EXPECT_EQ(minusInfinity.kind(), Kind::NegativeInfinity);
    EXPECT_FALSE(Time::fromSeconds(std::nan(""), 600).isValid());
    EXPECT_FALSE((Time::invalid() + Time(1, 1)).isValid());
    EXPECT_EQ((infinity + Time(1, 1)).kind(), Kind::PositiveInfinity);
    EXPECT_EQ((infinity + minusInfinity).kind(), Kind::Indefinite);
    EXPECT_FALSE(infinity.isNumeric());
    EXPECT_LT(minusInfinity, Time(-1000000, 1));
    EXPECT_LT(Time(1000000, 1), infinity);
    EXPECT_TRUE(std::isinf(infinity.seconds()));
    EXPECT_FALSE(Time(1, 0).isValid());
}

TEST(MediaTimeRange, IntersectionsAreExactAndEmptyWhenApart)
{
    const TimeRange video{Time(0, 1), Time(2, 1)};
    const TimeRange audio{Time(1, 20), Time(3, 1)};
    EXPECT_EQ(video.intersection(audio), TimeRange::fromStartEnd(Time(1, 20), Time(2, 1)));
    // Ranges that touch, here at 2 s, meet in an empty range; with a gap between them, as with one
    // starting at 3 s, the result is not even valid.
    const TimeRange later{Time(2, 1), Time(1, 1)};
    EXPECT_TRUE(video.intersection(later).isEmpty());
    EXPECT_FALSE(video.intersection(TimeRange{Time(3, 1), Time(1, 1)}).isValid());
    EXPECT_FALSE(video.intersection(TimeRange{}).isValid());
    EXPECT_TRUE(video.contains(Time(0, 1)));
    // The end is exclusive.
    EXPECT_FALSE(video.contains(Time(2, 1)));
}

} // namespace
} // namespace vesk::media
