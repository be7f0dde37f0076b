/*
 * Exercises the pointer track as a value: which tracks validation accepts, how a position is
 * looked up at a time, how a stretch of the track is cut out and moved to another timeline, and
 * how the track is turned into JSON and back. Most tests start from a shared ten-second track and
 * alter the part under test, so the rest stays valid and a refusal points to that change. Reading
 * JSON and validating are separate steps, so a track that was just read may still break the limits
 * checked here.
 */
#include "recording/capture/RecordingPointerTrack.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/PointerTrackFixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vesk;
using vesk::test::notANumber;
using vesk::test::errorSentence;
using vesk::test::shortPointerTrack;

namespace {

// Makes the smallest section that validates: one sample, placed at the start, with no clicks and
// no camera. Tests append it after shortening the first section or emptying the list, because
// sections may touch but not overlap.
RecordingPointerSection section(double start, double end)
{
    RecordingPointerSection result;
    result.start = start;
    result.end = end;
    result.scale = 2;
    result.samples = {{start, 0.5, 0.5, true}};
    return result;
}

// The reference points into the section list, so it must not be kept across an append, which may
// move the elements. The tests call this again each time instead.
RecordingPointerSection& first(RecordingPointerTrack& track)
{
    return track.sections.first();
}

void longClicks(RecordingPointerTrack& track, int count)
{
    // Clicks 0.016 s apart put the 65th 1.024 s after the first, just inside the rate limit.
    // 100,000 of them reach about 1,600 s, so the track and its section are lengthened to 2,000 s
    // to hold them.
    track.duration = 2000;
    first(track).end = 2000;
    auto& clicks = first(track).clicks;
    clicks.clear();
    for (int i = 0; i < count; ++i) clicks.append({i * 0.016, 0, 0, 0});
}

// Start and end are optional so that a test can also build the invalid state of a camera lacking
// one of its times.
void withCamera(RecordingPointerSection& target, double size, std::optional<double> start, std::optional<double> end)
{
    target.camera = CameraOverlayOptions{CameraPosition::bottomRight, CameraShape::circle, size, true};
    target.cameraStart = start;
    target.cameraEnd = end;
}

} // namespace

TEST(RecordingPointerTrack, ValidationLimits)
{
    struct Case {
        const char* name;
        std::function<void(RecordingPointerTrack&)> change;
        bool valid;
    };
    // The ends differ by kind. A section may pass the duration, and a camera interval the
    // section's end, by up to 0.0001 s. A sample may lie exactly on the section's end but not past
    // it, and a click has to come before it. Samples need rising times, while clicks may share
    // one.
    const Case cases[] = {
        {"fixture", [](auto&) {}, true},
        {"duration 21600", [](auto& t) { t.duration = 21'600; }, true},
        {"duration over 21600", [](auto& t) { t.duration = 21'600.001; }, false},
        {"duration 0", [](auto& t) { t.duration = 0; }, false},
        {"duration NaN", [](auto& t) { t.duration = notANumber; }, false},
        {"cursor size 0.75", [](auto& t) { t.defaultOptions.size = 0.75; }, true},
        {"cursor size 3.01", [](auto& t) { t.defaultOptions.size = 3.01; }, false},
        {"no section", [](auto& t) { t.sections.clear(); }, false},
        {"512 sections", [](auto& t) {
             t.sections.clear();
             // One section's end and the next one's start come from the same product, so they are
             // exactly equal and rounding cannot make them overlap.
             for (int i = 0; i < 512; ++i) t.sections.append(section(i * 0.01, (i + 1) * 0.01));
         }, true},
        {"513 sections", [](auto& t) {
             t.sections.clear();
             // 513 sections end at 5.13 s, well inside the ten seconds, so the count is the one
             // limit broken.
             for (int i = 0; i < 513; ++i) t.sections.append(section(i * 0.01, (i + 1) * 0.01));
         }, false},
        {"300000 samples", [](auto& t) {
             auto& samples = first(t).samples;
             samples.clear();
             // Steps of 0.00003 s keep 300,000 samples within 9 s, so they fit the section and
             // their times still rise.
             for (int i = 0; i < 300'000; ++i) samples.append({i * 3e-5, 0, 0, false});
         }, true},
        {"300001 samples", [](auto& t) {
             auto& samples = first(t).samples;
             samples.clear();
             // The extra sample lies at 9 s, still inside the section, so the number of samples
             // alone causes the refusal.
             for (int i = 0; i < 300'001; ++i) samples.append({i * 3e-5, 0, 0, false});
         }, false},
        // As many clicks as the rate limit allows over a long section.
        {"100000 clicks", [](auto& t) { longClicks(t, 100'000); }, true},
        {"100001 clicks", [](auto& t) { longClicks(t, 100'001); }, false},
        {"section up to 0.0001 past the end", [](auto& t) { first(t).end = 10.0001; }, true},
        {"section further past the end", [](auto& t) { first(t).end = 10.0002; }, false},
        {"first section before 0", [](auto& t) { first(t).start = -0.001; }, false},
        {"touching sections", [](auto& t) { first(t).end = 5; t.sections.append(section(5, 10)); }, true},
        {"overlapping sections", [](auto& t) { first(t).end = 5; t.sections.append(section(4.9, 10)); }, false},
        {"empty section", [](auto& t) { first(t).end = 0; }, false},
        {"scale 8", [](auto& t) { first(t).scale = 8; }, true},
        {"scale 0.009", [](auto& t) { first(t).scale = 0.009; }, false},
        {"no sample", [](auto& t) { first(t).samples.clear(); }, false},
        {"sample at the section end", [](auto& t) { first(t).samples.append({10, 1, 1, true}); }, true},
        {"sample after the section end", [](auto& t) { first(t).samples.append({10.00001, 1, 1, true}); }, false},
        {"samples at one time", [](auto& t) { first(t).samples.append({2, 1, 1, true}); }, false},
        {"sample x above 1", [](auto& t) { first(t).samples[1].x = 1.0001; }, false},
        {"sample y NaN", [](auto& t) { first(t).samples[1].y = notANumber; }, false},
        {"click at the section end", [](auto& t) { first(t).clicks.append({10, 0, 0, 0}); }, false},
        {"clicks at one time", [](auto& t) { first(t).clicks.append({1.5, 0, 0, 0}); }, true},
        {"clicks out of order", [](auto& t) { first(t).clicks.append({1.4, 0, 0, 0}); }, false},
        {"button 31", [](auto& t) { first(t).clicks[0].button = 31; }, true},
        {"button 32", [](auto& t) { first(t).clicks[0].button = 32; }, false},
        {"button -1", [](auto& t) { first(t).clicks[0].button = -1; }, false},
        {"camera 0.45", [](auto& t) { withCamera(first(t), 0.45, 0, 10.0001); }, true},
        {"camera 0.46", [](auto& t) { withCamera(first(t), 0.46, 0, 10); }, false},
        {"camera without its end", [](auto& t) { withCamera(first(t), 0.3, 0, std::nullopt); }, false},
        {"camera start without camera", [](auto& t) { first(t).cameraStart = 1; }, false},
        {"camera interval backwards", [](auto& t) { withCamera(first(t), 0.3, 4, 4); }, false},
        {"camera before the section", [](auto& t) { withCamera(first(t), 0.3, -1, 4); }, false},
    };
    for (const auto& c : cases) {
        // A fresh track for each case, so no change leaks into the next one.
        RecordingPointerTrack track = shortPointerTrack();
        c.change(track);
        const QString sentence = errorSentence([&] { track.validate(); });
        // An empty sentence means nothing was thrown, so this one comparison covers both accepted
        // and refused cases.
        EXPECT_EQ(sentence.isEmpty(), c.valid) << c.name;
        if (!c.valid) {
            EXPECT_EQ(sentence, RecordingPointerTrack::invalidSentence()) << c.name;
        }
    }
}

TEST(RecordingPointerTrack, SixtyFourClicksPerSecondPerSection)
{
    // Clicks 0.01 s apart: 64 of them span 0.63 s, so a whole burst falls within one second.
    const auto burst = [](double from, int count) {
        QList<RecordingPointerClick> clicks;
        for (int i = 0; i < count; ++i) clicks.append({from + i * 0.01, 0.5, 0.5, 0});
        return clicks;
    };
    RecordingPointerTrack track = shortPointerTrack();
    first(track).clicks = burst(1, 64);
    EXPECT_NO_THROW(track.validate());

    // The 65th click comes at 1.64 s, only 0.64 s after the first, which makes 65 within one
    // second.
    first(track).clicks = burst(1, 65);
    EXPECT_THROW(track.validate(), VeskError);

    // The 65th click one full second after the first of the 64 is fine.
    first(track).clicks = burst(1, 64);
    // The window leaves out its far end: a click at 2.0 no longer counts together with the one at
    // 1.0.
    first(track).clicks.append({2.0, 0.5, 0.5, 0});
    EXPECT_NO_THROW(track.validate());

    // The count restarts in each section.
    first(track).end = 5;
    // The last click of this burst is at 4.63 s, before the section's new end at 5 s, where the
    // second section begins.
    first(track).clicks = burst(4, 64);
    RecordingPointerSection second = section(5, 10);
    second.clicks = burst(5, 64);
    track.sections.append(second);
    EXPECT_NO_THROW(track.validate());
}

TEST(RecordingPointerTrack, ValidationAgainstTheVideoDuration)
{
    RecordingPointerTrack track = shortPointerTrack();
    track.duration = 1;
    first(track).end = 1;
    // The fixture's later samples and its click would lie beyond the shortened section and be
    // refused for that, hiding the check on the duration.
    first(track).samples = {{0, 0.5, 0.5, true}};
    first(track).clicks.clear();
    // The track may differ from the video by 0.0001 s in either direction, and that difference
    // itself is still accepted.
    EXPECT_NO_THROW(track.validate(1.0001));
    EXPECT_NO_THROW(track.validate(0.9999));
    EXPECT_THROW(track.validate(1.00011), VeskError);
    // Comparisons with NaN are false, so a check asking only whether the difference is too large
    // would let it through.
    EXPECT_THROW(track.validate(notANumber), VeskError);
}

TEST(RecordingPointerTrack, PositionLookup)
{
    const QList<RecordingPointerSample> samples{
        {1.0, 0.2, 0.2, true}, {1.05, 0.4, 0.6, true}, {1.25, 0.9, 0.9, true},
        {1.3, 0, 0, false}, {1.35, 0.5, 0.5, true}};
    // Before the first sample there is no position at all, rather than the first sample's.
    EXPECT_FALSE(RecordingPointerTrack::position(samples, 0.99, true));
    EXPECT_FALSE(RecordingPointerTrack::position(samples, notANumber, false));
    EXPECT_FALSE(RecordingPointerTrack::position({}, 1, false));

    EXPECT_EQ(*RecordingPointerTrack::position(samples, 1.05, true), samples[1]);
    // With blending off, the latest sample at or before the time comes back unchanged, keeping its
    // own time of 1.0 rather than the 1.02 asked for.
    EXPECT_EQ(*RecordingPointerTrack::position(samples, 1.02, false), samples[0]);

    // 0.05 s apart and both visible: the smoothstep blend at the asked time.
    const auto blended = *RecordingPointerTrack::position(samples, 1.0375, true);
    // The time is 0.0375 s into a gap of 0.05 s, so f is 0.75 and w is 0.5625 * 1.5 = 0.84375.
    // That gives x = 0.36875 and y = 0.5375.
    const double f = 0.75;
    const double w = f * f * (3 - 2 * f);
    EXPECT_EQ(blended.time, 1.0375);
    EXPECT_NEAR(blended.x, 0.2 + 0.2 * w, 1e-12);
    EXPECT_NEAR(blended.y, 0.2 + 0.4 * w, 1e-12);
    EXPECT_TRUE(blended.visible);

    // 0.2 s apart, next sample invisible, found sample invisible, last sample: stored as is.
    EXPECT_EQ(*RecordingPointerTrack::position(samples, 1.15, true), samples[1]);
    // The pointer stays at its last visible place until the invisible sample's time, instead of
    // sliding towards that sample's 0, 0.
    EXPECT_EQ(*RecordingPointerTrack::position(samples, 1.27, true), samples[2]);
    EXPECT_EQ(*RecordingPointerTrack::position(samples, 1.32, true), samples[3]);
    // The last sample holds for as long as is asked, here more than seven seconds on.
    EXPECT_EQ(*RecordingPointerTrack::position(samples, 9, true), samples[4]);
}

TEST(RecordingPointerTrack, SlicingMovesAPieceOntoAnotherTimeline)
{
    RecordingPointerTrack track = shortPointerTrack();
    first(track).end = 4;
    first(track).clicks = {{0.5, 0.1, 0.1, 0}, {1.5, 0.3, 0.4, 1}, {3.0, 0.5, 0.5, 2}};
    withCamera(first(track), 0.3, 0.5, 3.5);
    RecordingPointerSection later = section(6, 8);
    later.samples = {{6, 0.7, 0.7, true}};
    track.sections.append(later);

    // [0.5, 2.5) lands at 10: begins between two samples, so it opens with the earlier one's position.
    const auto pieces = track.sliced(0.5, 2.5, 10);
    ASSERT_EQ(pieces.size(), 1);
    const auto& piece = pieces.first();
    EXPECT_EQ(piece.start, 10);
    EXPECT_EQ(piece.end, 12);
    EXPECT_EQ(piece.scale, 2);
    // Times move by 10 - 0.5 = 9.5 s: the samples at 1 and 2 land at 10.5 and 11.5, and the one at
    // 0 is brought up to the piece's start.
    EXPECT_EQ(piece.samples, (QList<RecordingPointerSample>{{10, 0.1, 0.2, true}, {10.5, 0.3, 0.4, true},
                                                            {11.5, 0, 0, false}}));
    // A click exactly at the range's start is kept and lands at 10. The one at 3.0 lies past the
    // end at 2.5 and is dropped.
    EXPECT_EQ(piece.clicks, (QList<RecordingPointerClick>{{10, 0.1, 0.1, 0}, {11, 0.3, 0.4, 1}}));
    EXPECT_EQ(piece.camera, first(track).camera);
    // The camera's 0.5 to 3.5 is cut to the range's 0.5 to 2.5 before it is moved.
    EXPECT_EQ(piece.cameraStart, 10);
    EXPECT_EQ(piece.cameraEnd, 12);

    // A range across both sections gives a piece of each, the gap kept.
    const auto both = track.sliced(3, 7, 0);
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0].start, 0);
    EXPECT_EQ(both[0].end, 1);
    // The camera ends at 3.5 in the source, half a second into the range that starts at 3.
    EXPECT_EQ(both[0].cameraEnd, 0.5);
    EXPECT_EQ(both[1].start, 3);
    EXPECT_EQ(both[1].end, 4);
    EXPECT_EQ(both[1].samples, (QList<RecordingPointerSample>{{3, 0.7, 0.7, true}}));
    EXPECT_FALSE(both[1].camera);
}

TEST(RecordingPointerTrack, SlicingEdges)
{
    RecordingPointerTrack track = shortPointerTrack();
    first(track).end = 4;
    withCamera(first(track), 0.3, 0.5, 1.0);

    // The range lies within the ten seconds but past the section's end at 4, so the result is
    // empty and not an error.
    EXPECT_TRUE(track.sliced(5, 9, 0).isEmpty());

    // The camera interval outside the range is dropped with its times.
    const auto noCamera = track.sliced(2, 3, 0);
    ASSERT_EQ(noCamera.size(), 1);
    EXPECT_FALSE(noCamera[0].camera);
    EXPECT_FALSE(noCamera[0].cameraStart);
    EXPECT_FALSE(noCamera[0].cameraEnd);

    // A section whose samples all start later opens with an invisible sample.
    first(track).samples = {{3, 0.5, 0.5, true}};
    // A section without samples is invalid, so the piece needs one at its start. Being invisible,
    // it claims no pointer position before the first real sample at 3.
    EXPECT_EQ(track.sliced(1, 2, 0)[0].samples, (QList<RecordingPointerSample>{{0, 0, 0, false}}));

    const auto refused = [&](double start, double end, double at) {
        return errorSentence([&] { track.sliced(start, end, at); });
    };
    EXPECT_EQ(refused(-1, 2, 0), RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(refused(2, 2, 0), RecordingPointerTrack::invalidSentence());
    // The end is checked against the track's duration of 10, not against the last section's end at
    // 4.
    EXPECT_EQ(refused(1, 10.001, 0), RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(refused(1, 2, -1), RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(refused(1, 2, notANumber), RecordingPointerTrack::invalidSentence());
    track.duration = 0;
    EXPECT_EQ(refused(1, 2, 0), RecordingPointerTrack::invalidSentence());
}

TEST(RecordingPointerTrack, CodingRoundTripsAndIsStrict)
{
    RecordingPointerTrack track = shortPointerTrack();
    RecordingPointerSection withPicture = section(10, 12);
    withCamera(withPicture, 0.3, 10.5, 11);
    track.duration = 12;
    track.sections.append(withPicture);

    const Json::Ordered encoded = track.toJson();
    EXPECT_EQ(RecordingPointerTrack::fromJson(encoded), track);
    // Going through text as well shows that nothing is lost when numbers are written out and
    // parsed again.
    EXPECT_EQ(RecordingPointerTrack::fromJson(Json::parseOrdered(Json::encode(encoded), "test")), track);

    const QByteArray text = Json::encode(encoded);
    // Comparing the raw text fixes the order of the keys and the writing of whole numbers without
    // a fraction, which comparing tracks would not notice.
    EXPECT_TRUE(text.startsWith(R"({"duration":12,"sections":[{"start":0,"end":10,"scale":2,"samples":[{"time":0,)"));
    EXPECT_TRUE(text.endsWith(
        R"("defaultOptions":{"visible":true,"size":1.5,"smooth":true,"clicks":true,"style":"dot"}})"));
    // Camera keys appear only where a camera is.
    EXPECT_FALSE(Json::has(encoded["sections"][0], "camera"));
    EXPECT_FALSE(Json::has(encoded["sections"][0], "cameraStart"));
    EXPECT_TRUE(Json::has(encoded["sections"][1], "cameraEnd"));

    Json::Ordered badStyle = encoded;
    badStyle["defaultOptions"]["style"] = "cross";
    EXPECT_THROW(RecordingPointerTrack::fromJson(badStyle), VeskError);
    Json::Ordered missing = encoded;
    // A missing key is refused and not filled with a default.
    missing["sections"][0]["clicks"][0].erase("button");
    EXPECT_THROW(RecordingPointerTrack::fromJson(missing), VeskError);

    // Reading checks no ranges: that is validation's job.
    Json::Ordered outOfRange = encoded;
    outOfRange["sections"][0]["clicks"][0]["button"] = 99;
    // Validation refuses buttons above 31, yet 99 comes through reading unchanged, so code that
    // takes in JSON has to validate the track itself.
    EXPECT_EQ(RecordingPointerTrack::fromJson(outOfRange).sections[0].clicks[0].button, 99);
}
