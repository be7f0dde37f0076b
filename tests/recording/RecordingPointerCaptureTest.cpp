/*
 * Checks how RecordingPointerCapture collects pointer samples and clicks and turns them into a
 * track for the movie. Positions are mapped from the target's frame to fractions of the output,
 * then thinned and limited as they are appended. Some tests feed append and appendClick directly
 * with their own times; others call start and let a fake input deliver the presses. track()
 * finally shifts the collected times so that the first frame of the movie is at 0.
 */
#include "recording/capture/RecordingPointerCapture.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/FakePointerInput.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::errorSentence;
using vesk::test::FakePointerInput;

namespace {

// With sides of 100, a coordinate divided by 100 is the expected fraction: 51 becomes 0.51.
const QRectF captureSquare(0, 0, 100, 100);

media::TimeRange mediaSeconds(double start, double duration)
{
    return {media::Time::fromSeconds(start, 60000), media::Time::fromSeconds(duration, 60000)};
}

class RecordingPointerCaptureTest : public ::testing::Test {
protected:
    // The capture keeps working with the fixture's input through a pointer, so input has to
    // outlive it; captures are locals of the tests, and input is a member.
    RecordingPointerCapture areaCapture(bool clicks = true)
    {
        return RecordingPointerCapture(RecordingPointerTarget::area(captureSquare), QSizeF(100, 100), clicks, &input);
    }

    FakePointerInput input;
    // Counts limitReached calls across the captures of one test.
    int limits = 0;
};

} // namespace

TEST(RecordingPointerTargetMapping, FitsTheTargetIntoTheOutputFrame)
{
    const QRectF wide(0, 0, 1600, 1000); // 16:10 into 16:9: full height, a centred band of the width
    const QRectF offset(100, 50, 200, 100);
    // For wide in 1920 × 1080 the smaller factor 1.08 applies, giving 1728 × 1080. The 192 pixels
    // left over are split into 96 on either side, so the target's left edge is at 96 / 1920 =
    // 0.05.
    const struct {
        QPointF point;
        std::optional<QRectF> frame;
        QSizeF output;
        double x;
        double y;
        bool visible;
    } cases[] = {
        {{0, 0}, wide, {1920, 1080}, 0.05, 0, true},
        {{800, 500}, wide, {1920, 1080}, 0.5, 0.5, true},
        {{0, 500}, wide, {1920, 1080}, 0.05, 0.5, true},  // the left edge is inside
        {{1600, 500}, wide, {1920, 1080}, 0, 0, false},   // the right edge is not
        {{800, 1000}, wide, {1920, 1080}, 0, 0, false},   // nor the bottom edge
        {{100, 50}, offset, {400, 200}, 0, 0, true},
        {{200, 100}, offset, {400, 200}, 0.5, 0.5, true},
        {{99, 50}, offset, {400, 200}, 0, 0, false},
        {{800, 500}, std::nullopt, {1920, 1080}, 0, 0, false},
        {{800, 500}, QRectF(0, 0, 0, 10), {1920, 1080}, 0, 0, false},
        {{800, 500}, wide, {0, 1080}, 0, 0, false},
        {{test::notANumber, 500}, wide, {1920, 1080}, 0, 0, false},
    };
    for (const auto& entry : cases) {
        const auto mapped = RecordingPointerTarget::point(entry.point, entry.frame, entry.output);
        // A point that cannot be mapped is expected at 0, 0 and hidden, whether it is outside,
        // NaN, or lacks a usable frame or output size.
        EXPECT_DOUBLE_EQ(mapped.x, entry.x) << entry.point.x() << "," << entry.point.y();
        EXPECT_DOUBLE_EQ(mapped.y, entry.y) << entry.point.x() << "," << entry.point.y();
        EXPECT_EQ(mapped.visible, entry.visible) << entry.point.x() << "," << entry.point.y();
    }
}

TEST_F(RecordingPointerCaptureTest, ARestingPointerIsSampledEveryFifthTick)
{
    auto capture = areaCapture();
    // Eleven ticks of a sixtieth of a second at one spot; only ticks 0, 5 and 10 are stored.
    for (int tick = 0; tick <= 10; ++tick) capture.append(tick / 60.0, QPointF(50, 50), captureSquare);
    QList<double> times;
    for (const auto& sample : capture.samples()) times.append(sample.time);
    EXPECT_EQ(times, (QList<double>{0, 5 / 60.0, 10 / 60.0}));

    // A moving pointer is kept at every tick; a time that does not advance is not.
    capture.append(11 / 60.0, QPointF(51, 50), captureSquare);
    // Has the same time as the append before it. The sample checked below still has x 0.51, so the
    // later position neither adds to nor replaces the earlier one.
    capture.append(11 / 60.0, QPointF(52, 50), captureSquare);
    // Leaving the area is stored as a hidden sample rather than dropped, so the track knows when
    // the pointer disappeared.
    capture.append(12 / 60.0, QPointF(150, 50), captureSquare);
    ASSERT_EQ(capture.samples().size(), 5);
    EXPECT_EQ(capture.samples()[3].x, 0.51);
    EXPECT_EQ(capture.samples()[4], (RecordingPointerSample{12 / 60.0, 0, 0, false}));
}

TEST_F(RecordingPointerCaptureTest, StopsJustInsideTheTrackLimits)
{
    auto byTime = areaCapture();
    byTime.limitReached = [this] { ++limits; };
    // The limit counts from this first sample at 10 s, not from zero: 21,598.9 s after it is
    // accepted, 21,599 s is not.
    byTime.append(10, QPointF(1, 1), captureSquare);
    byTime.append(10 + 21'598.9, QPointF(2, 2), captureSquare);
    byTime.append(10 + 21'599, QPointF(3, 3), captureSquare);
    EXPECT_TRUE(byTime.saturated());
    byTime.append(10 + 21'599.5, QPointF(4, 4), captureSquare);
    // Once saturated, the capture also drops clicks, even one whose time is well within the limit.
    byTime.appendClick(11, QPointF(4, 4), captureSquare, 0);
    EXPECT_EQ(byTime.samples().size(), 2);
    EXPECT_TRUE(byTime.clicks().isEmpty());
    // A further sample and a click arrived after the limit, yet the callback ran only once.
    EXPECT_EQ(limits, 1);

    auto bySamples = areaCapture();
    for (int index = 0; index < RecordingPointerCapture::maximumSamples; ++index) {
        // The position changes at each step, because a resting pointer would be thinned out and
        // not fill the capture.
        bySamples.append(index * 0.01, QPointF(index % 100, 0), captureSquare);
    }
    EXPECT_FALSE(bySamples.saturated());
    // A full capture is not yet saturated; the first sample too many makes it so and is not
    // stored. No limitReached is set here, so the count stays as it was.
    bySamples.append(3000, QPointF(1, 1), captureSquare);
    EXPECT_TRUE(bySamples.saturated());
    EXPECT_EQ(bySamples.samples().size(), RecordingPointerCapture::maximumSamples);

    auto byClicks = areaCapture();
    byClicks.limitReached = [this] { ++limits; };
    byClicks.appendClick(0, QPointF(1, 1), captureSquare, 32);  // not a button a track can hold
    byClicks.appendClick(0, QPointF(1, 1), captureSquare, -1);
    byClicks.appendClick(0, QPointF(120, 1), captureSquare, 0); // outside the area
    EXPECT_TRUE(byClicks.clicks().isEmpty());
    // Button 31 is the highest accepted one. The refused clicks above do not count, so these 64
    // just fill the capture and the next one saturates it.
    for (int index = 0; index < 64; ++index) byClicks.appendClick(index * 0.01, QPointF(1, 1), captureSquare, 31);
    EXPECT_FALSE(byClicks.saturated());
    byClicks.appendClick(0.64, QPointF(1, 1), captureSquare, 0);
    EXPECT_TRUE(byClicks.saturated());
    EXPECT_EQ(byClicks.clicks().size(), 64);
    EXPECT_EQ(limits, 2);
}

TEST_F(RecordingPointerCaptureTest, FollowsAWindowAndItsPressesWhileRunning)
{
    input.windows.insert(7, QRectF(0, 0, 200, 100));
    input.pointer = QPointF(100, 50);
    // The window is 200 × 100 and the output 400 × 200, hence the scale of 2.
    RecordingPointerCapture capture(RecordingPointerTarget::windowOf(7, 42), QSizeF(400, 200), true, &input);
    capture.start();
    EXPECT_TRUE(capture.active());
    EXPECT_EQ(capture.scale(), 2);
    // start() takes a sample at once, so the track has a position even if the pointer never moves.
    ASSERT_EQ(capture.samples().size(), 1);
    EXPECT_EQ(capture.samples().first(), (RecordingPointerSample{100, 0.5, 0.5, true}));

    input.press({100.1, QPointF(100, 50), 1});
    // The pointer stays at 100, now the window's left edge, so the next click is at x 0. The frame
    // is therefore looked up at each press, not remembered from the start.
    input.windows[7] = QRectF(100, 0, 200, 100); // the window moved right
    input.press({100.2, QPointF(100, 50), 0});
    // A press without a window to relate it to is dropped, which is why two clicks remain out of
    // three.
    input.windows.remove(7); // and closed
    input.press({100.3, QPointF(100, 50), 0});
    ASSERT_EQ(capture.clicks().size(), 2);
    EXPECT_EQ(capture.clicks()[0], (RecordingPointerClick{100.1, 0.5, 0.5, 1}));
    EXPECT_EQ(capture.clicks()[1], (RecordingPointerClick{100.2, 0, 0.5, 0}));

    capture.stop();
    EXPECT_EQ(input.watchers(), 0);
    // The window is put back so that the missing click can be explained by stop() alone.
    input.windows.insert(7, QRectF(0, 0, 200, 100));
    input.press({100.4, QPointF(100, 50), 0});
    EXPECT_EQ(capture.clicks().size(), 2);
}

TEST_F(RecordingPointerCaptureTest, StartRefusesAGoneTargetOrUnwatchedPresses)
{
    // The fake input has no window 9, so there is no frame to follow.
    RecordingPointerCapture gone(RecordingPointerTarget::windowOf(9, 1), QSizeF(400, 200), true, &input);
    EXPECT_EQ(errorSentence([&] { gone.start(); }), QStringLiteral("The recording area is no longer available for cursor tracking."));
    input.refuseWatching = true;
    auto capture = areaCapture();
    EXPECT_EQ(errorSentence([&] { capture.start(); }),
              QStringLiteral("Couldn’t start cursor tracking. Try again or turn off Editable cursor."));
    // A failed start must leave the capture inactive and empty, with no sample from the attempt.
    EXPECT_FALSE(capture.active());
    EXPECT_TRUE(capture.samples().isEmpty());
}

TEST_F(RecordingPointerCaptureTest, TheTrackStartsAtTheMediaStartWithThePointerOfTheFirstFrame)
{
    // Passing false for clicks does not keep appendClick from storing the presses below.
    auto capture = areaCapture(false);
    capture.append(100, QPointF(10, 10), captureSquare);
    capture.append(100.5, QPointF(20, 20), captureSquare);
    capture.append(101.2, QPointF(30, 30), captureSquare);
    capture.appendClick(101.5, QPointF(30, 30), captureSquare, 0);
    // Appended after a later click; the track must still list both in order of time.
    capture.appendClick(101.0, QPointF(20, 20), captureSquare, 1); // from the other monitor, late

    // The movie starts at 100.6 on the capture's clock, so 101.2 becomes 0.6 and the clicks become
    // 0.4 and 0.9. The last sample before the start, from 100.5, is moved to 0, and the older one
    // from 100 is dropped.
    const RecordingPointerTrack track = capture.track(100.6, mediaSeconds(0, 2), 2);
    EXPECT_EQ(track.duration, 2);
    EXPECT_EQ(track.defaultOptions, (RecordingPointerOptions{true, 1.5, true, false, RecordingPointerOptions::Style::arrow}));
    ASSERT_EQ(track.sections.size(), 1);
    const auto& section = track.sections.first();
    EXPECT_EQ(section.start, 0);
    EXPECT_EQ(section.end, 2);
    EXPECT_EQ(section.scale, 1);
    ASSERT_EQ(section.samples.size(), 2);
    EXPECT_EQ(section.samples[0], (RecordingPointerSample{0, 0.2, 0.2, true})); // where it was at the first frame
    EXPECT_NEAR(section.samples[1].time, 0.6, 1e-9);
    ASSERT_EQ(section.clicks.size(), 2);
    EXPECT_NEAR(section.clicks[0].time, 0.4, 1e-9);
    EXPECT_EQ(section.clicks[0].button, 1);
    EXPECT_NEAR(section.clicks[1].time, 0.9, 1e-9);

    // Nothing sampled before the first frame: the track opens with the pointer nowhere.
    EXPECT_EQ(capture.track(99, mediaSeconds(0, 2), 2).sections.first().samples.first(), (RecordingPointerSample{0, 0, 0, false}));

    const QString invalid = RecordingPointerTrack::invalidSentence();
    // Refused in turn: a media range without length, an invalid start time, an infinite duration,
    // and a capture that never took a sample.
    EXPECT_EQ(errorSentence([&] { capture.track(100.6, mediaSeconds(0, 0), 2); }), invalid);
    EXPECT_EQ(errorSentence([&] { capture.track(100.6, {media::Time::invalid(), mediaSeconds(0, 2).duration}, 2); }), invalid);
    EXPECT_EQ(errorSentence([&] { capture.track(100.6, mediaSeconds(0, 2), test::infinity); }), invalid);
    EXPECT_EQ(errorSentence([&] { areaCapture().track(100.6, mediaSeconds(0, 2), 2); }), invalid);
}
