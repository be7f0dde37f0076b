/*
 * Checks how recorded clicks become automatic zooms: clicks are grouped by time and place, a group
 * becomes a clip clamped to the kept source range, and the new clips are merged with those the
 * user made. The helpers build a cursor track and an edit list, pass them through one call at a
 * fixed picture size and compare the resulting spans. Times are seconds of the source recording,
 * positions are fractions of the picture. Later tests cover track limits, clicks hidden by the
 * webcam picture and refused input.
 */
#include "recording/edit/RecordingZoomSuggestions.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::infinity;
using vesk::test::kept;
using vesk::test::errorSentence;

namespace {

const QSizeF fullHD(1920, 1080);

// A 20-second recording at 30 fps, one cursor section over all of it holding these clicks.
RecordingPointerTrack pointer(QList<RecordingPointerClick> clicks, double duration = 20)
{
    RecordingPointerSection section;
    section.start = 0;
    section.end = duration;
    section.samples = {{0, 0.5, 0.5, true}};
    section.clicks = std::move(clicks);
    return {duration, {section}, {}};
}

// The duration must match that of the pointer track it is used with, or the call refuses the
// track; a test with a 100 s track therefore passes untouched(100) too.
RecordingEdits untouched(double duration = 20)
{
    return RecordingEdits(duration, 30, {kept(0, duration)});
}

RecordingPointerClick click(double time, double x = 0.5, double y = 0.5)
{
    return {time, x, y, 0};
}

RecordingZoomSuggestions::Result suggest(const RecordingPointerTrack& track, const RecordingEdits& edits = untouched(),
                                         const RecordingZoomTrack& existing = {})
{
    return RecordingZoomSuggestions::make(track, edits, existing, fullHD);
}

// Leaves automatic at its default, which makes this a zoom the suggestions must keep. Its one
// focus point sits at the zoom's own start, so it lies inside the clip wherever a test places it.
RecordingZoomClip userZoom(double start, double end)
{
    RecordingZoomClip clip;
    clip.start = start;
    clip.end = end;
    clip.focus = {{QUuid::createUuid(), start, 0.3, 0.3}};
    return clip;
}

struct Span {
    double start;
    double end;
};

// The count is asserted before the loop so that a shorter track is not indexed past its end. The
// tolerance of 1e-9 absorbs rounding in sums such as 5.0 - 0.35.
void expectSpans(const RecordingZoomTrack& track, const QList<Span>& spans)
{
    ASSERT_EQ(track.clips.size(), spans.size());
    for (qsizetype i = 0; i < spans.size(); ++i) {
        EXPECT_NEAR(track.clips[i].start, spans[i].start, 1e-9) << "zoom " << i;
        EXPECT_NEAR(track.clips[i].end, spans[i].end, 1e-9) << "zoom " << i;
    }
}

QList<double> focusTimes(const RecordingZoomClip& clip)
{
    QList<double> times;
    for (const auto& point : clip.focus) times.append(point.time);
    return times;
}

} // namespace

TEST(RecordingZoomSuggestions, OneClickGivesOneZoom)
{
    const auto result = suggest(pointer({click(5.0, 0.25, 0.75)}));
    EXPECT_EQ(result.added, 1);
    EXPECT_FALSE(result.limitReached);
    EXPECT_TRUE(result.track.enabled);
    // A zoom begins one ramp before its first click, so full scale is reached at the click itself:
    // 5.0 - 0.35 = 4.65. It ends 1.15 s after its last click: 5.0 + 1.15 = 6.15.
    expectSpans(result.track, {{4.65, 6.15}});
    const RecordingZoomClip& zoom = result.track.clips[0];
    EXPECT_EQ(zoom.scale, 2);
    EXPECT_EQ(zoom.ramp, 0.35);
    EXPECT_TRUE(zoom.automatic);
    ASSERT_EQ(zoom.focus.size(), 1);
    EXPECT_EQ(zoom.focus[0].time, 5.0);
    EXPECT_EQ(zoom.focus[0].x, 0.25);
    EXPECT_EQ(zoom.focus[0].y, 0.75);
}

TEST(RecordingZoomSuggestions, ZoomsStayInsideTheKeptWindow)
{
    expectSpans(suggest(pointer({click(0.1)})).track, {{0, 1.25}});
    // 0.5 s before the end of a kept clip that ends inside the cursor section.
    expectSpans(suggest(pointer({click(7.5)}), RecordingEdits(20, 30, {kept(0, 8), kept(10, 20)})).track, {{7.15, 8}});
}

TEST(RecordingZoomSuggestions, GroupingOfClicks)
{
    struct Case {
        const char* name;
        QList<RecordingPointerClick> clicks;
        QList<Span> zooms;
    };
    QList<RecordingPointerClick> spread;
    for (int i = 0; i < 10; ++i) spread.append(click(i, 0.05 + 0.09 * i, 0.5));
    QList<RecordingPointerClick> oneSpot;
    for (int i = 0; i <= 12; ++i) oneSpot.append(click(i));
    // The first two rows bracket the longest pause that still joins clicks. After 1.0 a zoom would
    // run to 2.15, and a click at 2.5 would start its own at 2.15, so they share one. A click at
    // 2.7 starts at 2.35, which leaves a gap and gives a second zoom.
    const Case cases[] = {
        {"pauses of 1.5 and 1.4 s", {click(1.0), click(2.5, 0.9, 0.9), click(3.9)}, {{0.65, 5.05}}},
        {"a pause of 1.7 s", {click(1.0), click(2.7, 0.9, 0.9)}, {{0.65, 2.15}, {2.35, 3.85}}},
        // The ninth far click closes the group of eight; the earlier zoom hands over at (7 + 8) / 2.
        {"eight far clicks", spread, {{0, 7.5}, {7.5, 10.15}}},
        // One spot keeps the first and the latest click; the click at 11 s is over 10 s from the first.
        {"every second on one spot", oneSpot, {{0, 10.5}, {10.5, 13.15}}},
        {"three clicks on one spot", {click(1.0), click(1.2, 0.51, 0.51), click(1.4, 0.52, 0.5)}, {{0.65, 2.55}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = suggest(pointer(c.clicks));
        expectSpans(result.track, c.zooms);
        EXPECT_EQ(result.added, c.zooms.size());
    }

    // Far clicks keep a focus point each, while clicks on one spot are reduced to the first and
    // the latest. That is why the eleven clicks from 0 to 10 s fit into one zoom with two points
    // and do not close it at eight.
    const auto far = suggest(pointer(spread)).track;
    EXPECT_EQ(focusTimes(far.clips[0]), (QList<double>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(focusTimes(far.clips[1]), (QList<double>{8, 9}));
    const auto spot = suggest(pointer(oneSpot)).track;
    EXPECT_EQ(focusTimes(spot.clips[0]), (QList<double>{0, 10}));
    EXPECT_EQ(focusTimes(spot.clips[1]), (QList<double>{11, 12}));
    const auto three = suggest(pointer({click(1.0), click(1.2, 0.51, 0.51), click(1.4, 0.52, 0.5)})).track;
    EXPECT_EQ(focusTimes(three.clips[0]), (QList<double>{1.0, 1.4}));
    EXPECT_EQ(three.clips[0].focus[1].x, 0.52);
}

TEST(RecordingZoomSuggestions, ReplacesAutomaticZoomsAndKeepsTheUsers)
{
    RecordingZoomClip mine = userZoom(10, 12);
    RecordingZoomClip earlier = userZoom(1, 2);
    earlier.automatic = true;
    // Disabled at first, so the checks below show that a run switches the track on even when it
    // proposes nothing.
    const RecordingZoomTrack existing{false, {earlier, mine}};

    const auto none = suggest(pointer({}), untouched(), existing);
    EXPECT_EQ(none.track.clips, QList<RecordingZoomClip>{mine});
    EXPECT_TRUE(none.track.enabled);
    EXPECT_EQ(none.added, 0);
    EXPECT_FALSE(none.limitReached);

    // Clicks only in removed material propose nothing either.
    const RecordingEdits cut(20, 30, {kept(0, 4), kept(8, 20)});
    EXPECT_EQ(suggest(pointer({click(5), click(6)}), cut, existing).track.clips, QList<RecordingZoomClip>{mine});

    // A zoom that would overlap the user's by any amount is dropped, uncounted; the others sort around it.
    const auto around = suggest(pointer({click(5), click(9.99), click(15)}), untouched(), existing);
    // The click at 9.99 would span 9.64 to 11.14 and run into the user's zoom at 10, so just the
    // clicks at 5 and 15 count.
    EXPECT_EQ(around.added, 2);
    expectSpans(around.track, {{4.65, 6.15}, {10, 12}, {14.65, 16.15}});
    EXPECT_EQ(around.track.clips[1], mine);
}

TEST(RecordingZoomSuggestions, TooShortZoomsAreDropped)
{
    // A kept clip of 0.05 s leaves a window under two frames at 30 fps.
    const RecordingEdits edits(20, 30, {kept(0, 5), kept(6, 6.05), kept(7, 20)});
    const auto result = suggest(pointer({click(6.02), click(9)}), edits);
    EXPECT_EQ(result.added, 1);
    expectSpans(result.track, {{8.65, 10.15}});
}

TEST(RecordingZoomSuggestions, TrackLimits)
{
    RecordingZoomTrack existing{true, {}};
    // 63 zooms leave room for one more under the limit of 64. The click at 5 s gets that place,
    // and the one at 10 s is dropped and sets limitReached.
    for (int i = 0; i < 63; ++i) existing.clips.append(userZoom(20 + i, 20.5 + i));
    const auto result = suggest(pointer({click(5), click(10)}, 100), untouched(100), existing);
    EXPECT_EQ(result.added, 1);
    EXPECT_TRUE(result.limitReached);
    EXPECT_EQ(result.track.clips.size(), 64);
    expectSpans({true, {result.track.clips[0]}}, {{4.65, 6.15}});

    // 256 focus points in all: a group needing more is dropped, a smaller later one still fits.
    RecordingZoomTrack full{true, {}};
    RecordingZoomClip crowded = userZoom(50, 60);
    // With the point userZoom() put in, 254 more make 255. The far clicks at 5 and 5.5 need two
    // points, which would give 257; the click at 20 needs one and reaches exactly 256.
    for (int i = 1; i < 255; ++i) crowded.focus.append({QUuid::createUuid(), 50 + i * 0.03, 0.3, 0.3});
    full.clips.append(crowded);
    const auto clicks = pointer({click(5, 0.1, 0.1), click(5.5, 0.9, 0.9), click(20)}, 100);
    const auto points = suggest(clicks, untouched(100), full);
    EXPECT_TRUE(points.limitReached);
    EXPECT_EQ(points.added, 1);
    expectSpans(points.track, {{19.65, 21.15}, {50, 60}});
}

TEST(RecordingZoomSuggestions, ClicksOnTheWebcamAreIgnoredWhileItIsShown)
{
    // The two clicks share x and differ in y, so one falls into the bottom-right box and the other
    // above it. Click y runs down from the top while the box is measured up from the bottom: 0.9
    // becomes (1 - 0.9) * 1080 = 108.
    const auto withCamera = [](std::optional<double> from, std::optional<double> to) {
        RecordingPointerTrack track = pointer({click(5, 0.9, 0.9), click(12, 0.9, 0.5)});
        track.sections[0].camera = CameraOverlayOptions{CameraPosition::bottomRight, CameraShape::circle, 0.26, true};
        track.sections[0].cameraStart = from;
        track.sections[0].cameraEnd = to;
        return track;
    };
    // The box is (1601.2, 37.8, 281, 281): (0.9, 0.9) maps to (1728, 108) inside it, (0.9, 0.5) to (1728, 540).
    expectSpans(suggest(withCamera(0, 20)).track, {{11.65, 13.15}});
    // The camera appears at 6 s, so the click at 5 s gives its zoom although its position lies
    // within the box.
    expectSpans(suggest(withCamera(6, 20)).track, {{4.65, 6.15}, {11.65, 13.15}});
    expectSpans(suggest(pointer({click(5, 0.9, 0.9)})).track, {{4.65, 6.15}});
}

TEST(RecordingZoomSuggestions, RefusesInvalidInputsInOrder)
{
    const RecordingPointerTrack good = pointer({click(5)});
    for (const QSizeF size : {QSizeF(0, 1080), QSizeF(1920, -1), QSizeF(infinity, 1080)}) {
        EXPECT_EQ(errorSentence([&] { RecordingZoomSuggestions::make(good, untouched(), {}, size); }),
                  RecordingZoomTrack::invalidSentence());
    }
    // The cursor track is checked first, against the source duration.
    EXPECT_EQ(errorSentence([&] { RecordingZoomSuggestions::make(good, untouched(30), {}, QSizeF()); }),
              RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(errorSentence([&] { suggest(good, RecordingEdits(20, 30)); }), RecordingEdits::invalidSentence());
    EXPECT_EQ(errorSentence([&] { suggest(good, untouched(), {true, {userZoom(19, 21)}}); }),
              RecordingZoomTrack::invalidSentence());
}
