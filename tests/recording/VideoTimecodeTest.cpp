/*
 * Checks the text form of video times in both directions and the trim range built on it. Seconds
 * become text through string, typed text becomes seconds or nothing through parse, and two typed
 * bounds become a frame-aligned range or leave the old one alone. The table-driven tests print the
 * failing input, and one test feeds the output of string back into parse so the two cannot drift
 * apart.
 */
#include "recording/edit/VideoTimecode.h"
#include "recording/edit/VideoTrimRange.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>

using namespace vesk;

namespace {
constexpr double timecodeNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(VideoTimecode, FormatsOnTheRoundedMillisecond)
{
    // Rounding to a millisecond comes before the split into fields, so a carry moves up: 59.9996 s
    // is 60000 ms and reads 01:00.000, not 00:60.000. Hours appear from 3600 s on. Negative, NaN,
    // infinite and 1e9 inputs all read as zero.
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {61.5, "01:01.500"},        {3600, "1:00:00.000"},      {0.0005, "00:00.001"},   {0.0004, "00:00.000"},
        {0, "00:00.000"},           {-0.0, "00:00.000"},        {-1, "00:00.000"},       {timecodeNaN, "00:00.000"},
        {INFINITY, "00:00.000"},    {1e9, "00:00.000"},         {36000, "10:00:00.000"}, {59.9996, "01:00.000"},
        {3599.9996, "1:00:00.000"}, {3599.9994, "59:59.999"},   {999999999.4, "277777:46:39.400"},
    };
    for (const auto& c : cases) EXPECT_EQ(VideoTimecode::string(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

TEST(VideoTimecode, ParsesOneToThreePieces)
{
    // The first piece may pass 59, the later ones may not: 75:00 is 75 * 60 = 4500, but 1:60 is
    // refused. Blanks are dropped around the text, not inside it. A fraction is allowed in the
    // last piece only. 300000:00:00 is 1.08e9 seconds and too long.
    const struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {" 12.5 ", 12.5},
        {"\n12.5\t", 12.5},
        {"1:30", 90},
        {"75:00", 4500},
        {"1:02:03.5", 3723.5},
        {"90", 90},
        {"1e3", 1000},
        {"-0", 0},
        {"+1:05", 65},
        {"0:59.999", 59.999},
        {"1:60:00", std::nullopt},
        {"1:60", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {":30", std::nullopt},
        {"1::00", std::nullopt},
        {"1:", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"-1", std::nullopt},
        {"-1:00", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1: 30", std::nullopt},
        {"1 :30", std::nullopt},
        {"1.5:00", std::nullopt},
        {"++1:00", std::nullopt},
        {"12,5", std::nullopt},
        {"12.5s", std::nullopt},
        {"1e400", std::nullopt},
        {"99999999999999999999:00", std::nullopt},
        {"300000:00:00", std::nullopt},
        {"277777:46:39.4", 999999999.4},
    };
    for (const auto& c : cases) {
        const std::optional<double> parsed = VideoTimecode::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed && c.seconds) { EXPECT_DOUBLE_EQ(*parsed, *c.seconds) << c.text; }
    }
}

TEST(VideoTimecode, ReadsSecondsTheSameWayInEveryLocale)
{
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
    const std::optional<double> dotted = VideoTimecode::parse(QStringLiteral("12.5"));
    const std::optional<double> comma = VideoTimecode::parse(QStringLiteral("12,5"));
    // Restored before the checks, so the other tests in this process do not run under the German
    // locale.
    std::setlocale(LC_NUMERIC, before.c_str());
    EXPECT_EQ(dotted, 12.5);
    EXPECT_EQ(comma, std::nullopt);
}

TEST(VideoTimecode, EveryShownTimeReadsBack)
{
    for (double seconds : {0.0, 0.001, 59.999, 61.5, 3599.999, 3600.0, 36000.25})
        EXPECT_DOUBLE_EQ(*VideoTimecode::parse(VideoTimecode::string(seconds)), seconds) << seconds;
}

TEST(VideoTrimRange, TypedBoundsSnapToFramesOrAreRefused)
{
    // With 10 s at 30 frames a second, 1.05 s is frame 31.5, which rounds to 32 and gives 32 / 30.
    // Bounds that land on the same frame are refused: 1 and 1.01 are both frame 30. An end of
    // 10.0005 still counts as 10, while 10.001 is past the end.
    const struct {
        const char* start;
        const char* end;
        std::optional<std::pair<double, double>> result;
    } cases[] = {
        {"1", "2", std::pair(1.0, 2.0)},
        {"1.01", "2", std::pair(1.0, 2.0)},
        {"0:01.05", "00:02", std::pair(32 / 30.0, 2.0)},
        {"0", "10.0005", std::pair(0.0, 10.0)},
        {"0", "00:10.000", std::pair(0.0, 10.0)},
        {"9.9995", "10", std::nullopt},
        {"1", "1.01", std::nullopt},
        {"0", "10.001", std::nullopt},
        {"5", "5", std::nullopt},
        {"2", "1", std::nullopt},
        {"-1", "2", std::nullopt},
        {"x", "2", std::nullopt},
        {"1", "", std::nullopt},
    };
    for (const auto& c : cases) {
        VideoTrimRange range(10, 30);
        // No accepted row yields 3 to 4, so finding these values afterwards shows that a refusal
        // left both bounds untouched.
        range.start = 3;
        range.end = 4;
        const bool accepted = range.setTextRange(QString::fromLatin1(c.start), QString::fromLatin1(c.end));
        EXPECT_EQ(accepted, c.result.has_value()) << c.start << " " << c.end;
        const std::pair<double, double> expected = c.result.value_or(std::pair(3.0, 4.0));
        EXPECT_DOUBLE_EQ(range.start, expected.first) << c.start << " " << c.end;
        EXPECT_DOUBLE_EQ(range.end, expected.second) << c.start << " " << c.end;
    }
}

TEST(VideoTrimRange, TimelineShorterThanAFrameIsSelectedWhole)
{
    // A frame lasts about 0.033 s here, so no frame boundary but zero lies inside the timeline.
    // The end must stay at 0.02 exactly.
    VideoTrimRange range(0.02, 30);
    EXPECT_TRUE(range.setTextRange(QStringLiteral("0"), QStringLiteral("0.02")));
    EXPECT_EQ(range.start, 0);
    EXPECT_EQ(range.end, 0.02);
}
