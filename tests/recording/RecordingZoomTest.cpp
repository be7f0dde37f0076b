/*
 * Checks the zoom track from its rules to the picture it produces. A track of clips is validated
 * against the source duration, a plan cuts the clips along the kept pieces of the edit list into
 * timeline segments, and the plan's state at a time gives the scale and focus with which an image
 * is rendered. Clips also compute their focus between points, can be retimed, and are written to
 * and read from JSON. The helpers build clips that are valid unless a test's arguments or later
 * changes make them otherwise.
 */
#include "recording/edit/RecordingZoomPlan.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using vesk::test::notANumber;
using vesk::test::infinity;
using vesk::test::kept;
using vesk::test::errorSentence;

namespace {

// An empty list is replaced by a centred point at the zoom's start, so a clip without focus cannot
// be made here; tests that need one clear the list afterwards.
RecordingZoomClip zoom(double start, double end, QList<RecordingZoomFocus> focus = {})
{
    RecordingZoomClip clip;
    clip.start = start;
    clip.end = end;
    clip.scale = 2;
    clip.ramp = 0.5;
    clip.focus = focus.isEmpty() ? QList<RecordingZoomFocus>{{QUuid::createUuid(), start, 0.5, 0.5}} : focus;
    return clip;
}

RecordingZoomFocus at(double time, double x, double y)
{
    return {QUuid::createUuid(), time, x, y};
}

RecordingZoomTrack track(QList<RecordingZoomClip> clips)
{
    return {true, std::move(clips)};
}

// The zooms touch end to start and last 1 s each, so count is also the duration the track needs.
// Points are 0.01 s apart, which keeps their times rising within their zoom.
RecordingZoomTrack manyZooms(int count, int pointsEach)
{
    RecordingZoomTrack result{true, {}};
    for (int i = 0; i < count; ++i) {
        QList<RecordingZoomFocus> points;
        for (int p = 0; p < pointsEach; ++p) points.append(at(i + p * 0.01, 0.5, 0.5));
        result.clips.append(zoom(i, i + 1, points));
    }
    return result;
}

} // namespace

TEST(RecordingZoomTrack, Validation)
{
    struct Case {
        const char* name;
        std::function<RecordingZoomTrack()> make;
        double duration;
        bool valid;
    };
    const RecordingZoomFocus reused = at(1, 0.5, 0.5);
    // Limits are tried on both sides. An end of 10.000001 passes against a duration of 10 and
    // 10.00001 does not, which leaves room for rounding only. Zooms may touch but not overlap, and
    // focus times may lie on either end of their zoom but must rise strictly.
    const Case cases[] = {
        {"no zooms", [] { return track({}); }, 10, true},
        {"no zooms, duration 0", [] { return track({}); }, 0, false},
        {"no zooms, negative duration", [] { return track({}); }, -1, false},
        {"no zooms, infinite duration", [] { return track({}); }, infinity, false},
        {"64 zooms", [] { return manyZooms(64, 1); }, 64, true},
        {"65 zooms", [] { return manyZooms(65, 1); }, 65, false},
        {"256 focus points", [] { return manyZooms(64, 4); }, 64, true},
        {"257 focus points", [] {
             // 64 zooms of four points use up the 256 allowed. The extra point at 0.5 s comes
             // after the last one at 0.03 s, so the total is the one rule broken.
             auto t = manyZooms(64, 4);
             t.clips[0].focus.append(at(0.5, 0.5, 0.5));
             return t;
         }, 64, false},
        {"touching", [] { return track({zoom(0, 2), zoom(2, 3)}); }, 10, true},
        {"overlapping", [] { return track({zoom(0, 2), zoom(1.999, 3)}); }, 10, false},
        {"before 0", [] { return track({zoom(-0.1, 2)}); }, 10, false},
        {"same id", [] {
             auto t = track({zoom(0, 2), zoom(3, 4)});
             t.clips[1].id = t.clips[0].id;
             return t;
         }, 10, false},
        {"end 1e-6 past", [] { return track({zoom(9, 10.000001)}); }, 10, true},
        {"end 1e-5 past", [] { return track({zoom(9, 10.00001)}); }, 10, false},
        {"empty zoom", [] { return track({zoom(2, 2)}); }, 10, false},
        {"scale 1.25", [] { auto t = track({zoom(0, 2)}); t.clips[0].scale = 1.25; return t; }, 10, true},
        {"scale 4", [] { auto t = track({zoom(0, 2)}); t.clips[0].scale = 4; return t; }, 10, true},
        {"scale 1.2", [] { auto t = track({zoom(0, 2)}); t.clips[0].scale = 1.2; return t; }, 10, false},
        {"scale 4.01", [] { auto t = track({zoom(0, 2)}); t.clips[0].scale = 4.01; return t; }, 10, false},
        {"scale NaN", [] { auto t = track({zoom(0, 2)}); t.clips[0].scale = notANumber; return t; }, 10, false},
        {"ramp 0.1", [] { auto t = track({zoom(0, 2)}); t.clips[0].ramp = 0.1; return t; }, 10, true},
        {"ramp 1", [] { auto t = track({zoom(0, 2)}); t.clips[0].ramp = 1; return t; }, 10, true},
        {"ramp 0.05", [] { auto t = track({zoom(0, 2)}); t.clips[0].ramp = 0.05; return t; }, 10, false},
        {"no focus", [] { auto t = track({zoom(0, 2)}); t.clips[0].focus.clear(); return t; }, 10, false},
        {"focus at both ends", [] { return track({zoom(0, 2, {at(0, 1, 0), at(2, 0, 1)})}); }, 10, true},
        {"focus after the end", [] { return track({zoom(0, 2, {at(0, 1, 0), at(2.001, 0, 1)})}); }, 10, false},
        {"focus before the start", [] { return track({zoom(1, 2, {at(0.9, 1, 0)})}); }, 10, false},
        {"focus times equal", [] { return track({zoom(0, 2, {at(1, 1, 0), at(1, 0, 1)})}); }, 10, false},
        {"focus x above 1", [] { return track({zoom(0, 2, {at(1, 1.01, 0)})}); }, 10, false},
        {"focus id in two zooms", [&] {
             // The copy keeps its id but gets a time inside the second zoom, so what is refused is
             // the shared id: focus ids must be unique across the track, not just within one zoom.
             auto copy = reused;
             copy.time = 3.5;
             return track({zoom(0, 2, {reused}), zoom(3, 4, {copy})});
         }, 10, false},
    };
    for (const auto& c : cases) {
        const QString sentence = errorSentence([&] { c.make().validate(c.duration); });
        EXPECT_EQ(sentence, c.valid ? QString() : RecordingZoomTrack::invalidSentence()) << c.name;
    }
}

TEST(RecordingZoomClip, FocusRestsThenGlides)
{
    EXPECT_EQ(zoom(0, 5, {at(1, 0.2, 0.3)}).point(4), QPointF(0.2, 0.3));
    RecordingZoomClip none = zoom(0, 5);
    none.focus.clear();
    EXPECT_EQ(none.point(1), QPointF(0.5, 0.5));

    // The glide to a point takes the last 0.45 s before it. The focus rests at (0.2, 0.2) until 3
    // - 0.45 = 2.55 and arrives at 3. At 2.775 half of the glide has passed, so x = 0.2 + 0.6 *
    // 0.5 = 0.5.
    const RecordingZoomClip clip = zoom(0, 5, {at(1, 0.2, 0.2), at(3, 0.8, 0.6)});
    EXPECT_EQ(clip.point(0), QPointF(0.2, 0.2));
    EXPECT_EQ(clip.point(2.55), QPointF(0.2, 0.2));
    EXPECT_EQ(clip.point(3), QPointF(0.8, 0.6));
    EXPECT_EQ(clip.point(4), QPointF(0.8, 0.6));
    const QPointF halfway = clip.point(2.775);
    EXPECT_NEAR(halfway.x(), 0.5, 1e-12);
    EXPECT_NEAR(halfway.y(), 0.4, 1e-12);
    // 0.09 s into the glide is a fifth of it, and the progress is ease(0.2), not 0.2 itself.
    const QPointF early = clip.point(2.64);
    const double s = RecordingZoomClip::ease(0.2);
    EXPECT_NEAR(early.x(), 0.2 + 0.6 * s, 1e-12);

    // Points 0.2 s apart: the glide takes the whole gap.
    const RecordingZoomClip close = zoom(0, 5, {at(1, 0, 0), at(1.2, 1, 1)});
    EXPECT_NEAR(close.point(1.1).x(), 0.5, 1e-12);
    EXPECT_GT(close.point(1.02).x(), 0);

    EXPECT_EQ(RecordingZoomClip::ease(0), 0);
    EXPECT_EQ(RecordingZoomClip::ease(1), 1);
    EXPECT_EQ(RecordingZoomClip::ease(0.5), 0.5);
}

TEST(RecordingZoomClip, RetimingKeepsTheShownFocus)
{
    RecordingZoomClip clip = zoom(0, 6, {at(1, 0.2, 0.2), at(3, 0.8, 0.6), at(5, 0.1, 0.9)});
    clip.automatic = true;

    // No point lies within 3.5 to 4.5, so the focus shown at 3.5 becomes the only one. The glide
    // to the point at 5 begins at 4.55, hence still (0.8, 0.6). The id stays, but automatic is
    // cleared, which keeps the clip from being replaced by new suggestions.
    const RecordingZoomClip empty = clip.retimed(3.5, 4.5);
    ASSERT_EQ(empty.focus.size(), 1);
    EXPECT_EQ(empty.focus[0].time, 3.5);
    EXPECT_EQ(QPointF(empty.focus[0].x, empty.focus[0].y), QPointF(0.8, 0.6));
    EXPECT_FALSE(empty.automatic);
    EXPECT_EQ(empty.id, clip.id);
    EXPECT_EQ(empty.start, 3.5);
    EXPECT_EQ(empty.end, 4.5);

    // Both ends count as inside, and a point on the new start makes an added one needless.
    const RecordingZoomClip onPoint = clip.retimed(3, 5);
    EXPECT_EQ(onPoint.focus, (QList<RecordingZoomFocus>{clip.focus[1], clip.focus[2]}));

    // The new start falls halfway through the glide from 1 to 3. An added point with an id of its
    // own holds the focus shown there, so the zoom does not begin somewhere else.
    const RecordingZoomClip between = clip.retimed(2.775, 6);
    ASSERT_EQ(between.focus.size(), 3);
    EXPECT_NEAR(between.focus[0].x, 0.5, 1e-12);
    EXPECT_NE(between.focus[0].id, clip.focus[0].id);
    EXPECT_EQ(between.focus[1], clip.focus[1]);
}

TEST(RecordingZoomPlan, LaysZoomsOntoTheEditedTimeline)
{
    // Source 0..20 with 5..8 and 12..14 removed; a zoom across the first cut and one inside the second.
    const RecordingEdits edits(20, 30, {kept(0, 2), kept(2, 5), kept(8, 12), kept(14, 20)});
    // Kept pieces are joined on the timeline, so source 8 to 12 lands at 5 to 9. The zoom from 4
    // to 9 becomes 4 to 5 and 5 to 6, the second piece starting at source time 8. The other zoom
    // lies wholly in removed material and gives no segment.
    const RecordingZoomClip across = zoom(4, 9, {at(4, 0.1, 0.1), at(9, 0.9, 0.9)});
    const RecordingZoomClip removed = zoom(12.5, 13.5);
    const RecordingZoomPlan plan(track({across, removed}), edits);

    ASSERT_EQ(plan.segments().size(), 2);
    EXPECT_EQ(plan.segments()[0], (RecordingZoomPlan::Segment{across, 4, 5, 4}));
    EXPECT_EQ(plan.segments()[1], (RecordingZoomPlan::Segment{across, 5, 6, 8}));
    EXPECT_EQ(plan.segments()[1].id(), across.id.toString(QUuid::WithoutBraces).toUpper() + "-8.0");

    // Each piece eases on its own: weight 0 at its start with the focus already in place, and a piece shorter
    // than twice the ramp reaches the full scale only at its middle.
    EXPECT_EQ(plan.state(4), (RecordingZoomState{1, 0.1, 0.1}));
    // Both pieces last 1 s, twice the 0.5 s ramp, so full scale holds only at the middle. At 4.25
    // half the ramp has passed: 1 + (2 - 1) * 0.5 = 1.5.
    EXPECT_NEAR(plan.state(4.5).scale, 2, 1e-12);
    EXPECT_NEAR(plan.state(4.25).scale, 1 + RecordingZoomClip::ease(0.5), 1e-12);
    EXPECT_LT(plan.state(4.6).scale, 2);
    // A piece includes its start and excludes its end, so 5 belongs to the second piece. Its focus
    // is read in source time: 5.5 on the timeline is 8 + (5.5 - 5) = 8.5.
    EXPECT_EQ(plan.state(5).scale, 1) << "the later piece's start";
    EXPECT_EQ(plan.state(5).x, across.point(8).x());
    EXPECT_NEAR(plan.state(5.5).scale, 2, 1e-12);
    EXPECT_EQ(plan.state(5.5).x, across.point(8.5).x());
    EXPECT_EQ(plan.state(6), RecordingZoomState{}) << "the end belongs to nothing";
    EXPECT_EQ(plan.state(notANumber), RecordingZoomState{});
    EXPECT_EQ(plan.state(1), RecordingZoomState{});

    // A disabled track keeps its segments but shows no zoom.
    RecordingZoomTrack off = track({across});
    off.enabled = false;
    const RecordingZoomPlan disabled(off, edits);
    EXPECT_EQ(disabled.segments().size(), 2);
    EXPECT_EQ(disabled.state(5.5), RecordingZoomState{});
}

TEST(RecordingZoomPlan, RefusesInvalidInputs)
{
    const RecordingEdits edits(20, 30, {kept(0, 20)});
    EXPECT_EQ(errorSentence([&] { RecordingZoomPlan(track({zoom(0, 21)}), edits); }),
              RecordingZoomTrack::invalidSentence());
    EXPECT_EQ(errorSentence([&] { RecordingZoomPlan(track({}), RecordingEdits(20, 30)); }),
              RecordingEdits::invalidSentence());
}

// Pieces of one zoom share the clip's id, and the source start tells them apart. The number keeps
// a decimal point, uses no exponent and has enough digits to restore the double.
TEST(RecordingZoomPlan, SegmentIdsWriteTheSourceStartInFull)
{
    RecordingZoomPlan::Segment segment{zoom(0, 1), 0, 1, 12};
    const QString prefix = segment.clip.id.toString(QUuid::WithoutBraces).toUpper() + "-";
    EXPECT_EQ(segment.id(), prefix + "12.0");
    segment.sourceStart = 0.1;
    EXPECT_EQ(segment.id(), prefix + "0.1");
    segment.sourceStart = 100000;
    EXPECT_EQ(segment.id(), prefix + "100000.0");
    segment.sourceStart = 1.0 / 3;
    EXPECT_EQ(segment.id(), prefix + "0.3333333333333333");
    segment.sourceStart = 0;
    EXPECT_EQ(segment.id(), prefix + "0.0");
}

TEST(RecordingZoomState, RenderEnlargesTheWindow)
{
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 50, Qt::red);
    painter.fillRect(100, 0, 100, 50, Qt::green);
    painter.fillRect(0, 50, 100, 50, Qt::blue);
    painter.fillRect(100, 50, 100, 50, Qt::yellow);
    painter.end();

    // Scale 2 with the focus in the top-left corner: the top-left quarter fills the frame.
    const QImage topLeft = RecordingZoomState{2, 0, 0}.render(image);
    ASSERT_EQ(topLeft.size(), image.size());
    for (const QPoint probe : {QPoint(10, 10), QPoint(190, 10), QPoint(10, 90), QPoint(190, 90), QPoint(100, 50)}) {
        EXPECT_EQ(topLeft.pixelColor(probe), QColor(Qt::red)) << probe.x() << "," << probe.y();
    }
    const QImage bottomRight = RecordingZoomState{2, 1, 1}.render(image);
    EXPECT_EQ(bottomRight.pixelColor(100, 50), QColor(Qt::yellow));
    EXPECT_EQ(bottomRight.pixelColor(5, 5), QColor(Qt::yellow));

    EXPECT_EQ(RecordingZoomState{}.render(image), image);
    EXPECT_EQ(RecordingZoomState({notANumber, 0, 0}).render(image), image);

    // At scale 4 the window is 50 x 25. Centred on x = 100 it starts at 75; a y that is not a
    // number leaves it at the top edge.
    EXPECT_EQ(RecordingZoomState({4, 0.5, notANumber}).window(QRectF(0, 0, 200, 100)), QRectF(75, 0, 50, 25));
    // Centred on x = 10 + 0.9 * 200 = 190 the left edge would be 140, but the window may not leave
    // the picture, so it stops at 210 - 100 = 110.
    EXPECT_EQ(RecordingZoomState({2, 0.9, 0.5}).window(QRectF(10, 20, 200, 100)), QRectF(110, 45, 100, 50));
}

TEST(RecordingZoomTrack, CodingRoundTrips)
{
    RecordingZoomTrack original = track({zoom(0, 2, {at(0, 0.25, 0.75), at(1.5, 1, 0)}), zoom(3, 4)});
    original.enabled = false;
    original.clips[1].automatic = true;
    const QByteArray text = Json::encode(original.toJson());
    // Compared as text, because parsing alone would not show a changed key order or whole numbers
    // written with a fraction.
    EXPECT_TRUE(text.startsWith(R"({"enabled":false,"clips":[{"id":")"));
    EXPECT_TRUE(text.contains(R"(,"start":0,"end":2,"scale":2,"ramp":0.5,"automatic":false,"focus":[{"id":")"));
    EXPECT_EQ(RecordingZoomTrack::fromJson(Json::parseOrdered(text, "test")), original);

    // Reading is strict: 1 is not taken for true, and a focus point without an id is not given a
    // new one.
    Json::Ordered wrongType = original.toJson();
    wrongType["clips"][0]["automatic"] = 1;
    EXPECT_THROW(RecordingZoomTrack::fromJson(wrongType), VeskError);
    Json::Ordered missing = original.toJson();
    missing["clips"][0]["focus"][0].erase("id");
    EXPECT_THROW(RecordingZoomTrack::fromJson(missing), VeskError);
}
