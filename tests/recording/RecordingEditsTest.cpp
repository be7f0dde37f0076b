/*
 * Exercises the list of kept clips that describes an edited recording: its validity rules,
 * splitting and removing, the mapping between source and edited time, and its JSON form, then the
 * trim range derived from a selection. Edits are built freely and checked when validate() is
 * called, so the tests can construct broken lists on purpose. An edit that cannot be made yields
 * an empty optional and otherwise a new value, leaving the receiver as it was. Beyond worked
 * cases, two tests run random input from fixed seeds, to check that the time mappings undo each
 * other and that chains of edits stay valid.
 */
#include "recording/edit/RecordingEditSelection.h"
#include "recording/edit/RecordingEdits.h"
#include "recording/edit/VideoTrimRange.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace vesk;
using vesk::test::notANumber;
using vesk::test::infinity;
using vesk::test::kept;
using vesk::test::errorSentence;

namespace {

// A single clip [0, 10] at 30 frames per second: a recording never edited.
RecordingEdits whole()
{
    return RecordingEdits(10, 30, {kept(0, 10)});
}

// Clips of one second that touch end to end and fill the whole source, so that the number of clips
// is the one thing that can make the list invalid.
RecordingEdits manyClips(int count)
{
    RecordingEdits edits(count, 30);
    for (int i = 0; i < count; ++i) edits.segments.append(kept(i, i + 1));
    return edits;
}

} // namespace

TEST(RecordingEdits, Validation)
{
    struct Case {
        const char* name;
        // Held as a function so that the edits are built inside errorSentence(), where an
        // exception from the constructor would be caught as well.
        std::function<RecordingEdits()> make;
        bool valid;
    };
    const QUuid shared = QUuid::createUuid();
    // The rows come in pairs around each limit. At 30 frames per second a clip needs 1/30 s, and
    // one that is 2e-6 s shorter is refused. An end may pass the source by 1e-6 s, which absorbs
    // rounding, but not by 1e-5 s. A source of 0.01 s is itself shorter than a frame, so there a
    // clip covering all of it is allowed; otherwise such a recording could have no valid edits.
    const Case cases[] = {
        {"one clip", [] { return whole(); }, true},
        {"no clip", [] { return RecordingEdits(10, 30); }, false},
        {"512 clips", [] { return manyClips(512); }, true},
        {"513 clips", [] { return manyClips(513); }, false},
        {"240 fps", [] { return RecordingEdits(10, 240, {kept(0, 10)}); }, true},
        {"240.001 fps", [] { return RecordingEdits(10, 240.001, {kept(0, 10)}); }, false},
        {"NaN fps", [] { return RecordingEdits(10, notANumber, {kept(0, 10)}); }, false},
        {"duration 0", [] { return RecordingEdits(0, 30, {kept(0, 0)}); }, false},
        {"duration 1e9", [] { return RecordingEdits(1e9, 30, {kept(0, 10)}); }, false},
        {"one frame", [] { return RecordingEdits(10, 30, {kept(1, 1 + 1.0 / 30)}); }, true},
        {"under a frame", [] { return RecordingEdits(10, 30, {kept(1, 1 + 1.0 / 30 - 2e-6)}); }, false},
        {"source under a frame", [] { return RecordingEdits(0.01, 30, {kept(0, 0.01)}); }, true},
        {"same id twice", [&] { return RecordingEdits(10, 30, {{shared, 0, 1}, {shared, 2, 3}}); }, false},
        {"end 1e-6 past the source", [] { return RecordingEdits(10, 30, {kept(0, 10.000001)}); }, true},
        {"end 1e-5 past the source", [] { return RecordingEdits(10, 30, {kept(0, 10.00001)}); }, false},
        {"gap between clips", [] { return RecordingEdits(10, 30, {kept(0, 2), kept(5, 6)}); }, true},
        {"clips out of source order", [] { return RecordingEdits(10, 30, {kept(5, 6), kept(0, 2)}); }, false},
        {"negative start", [] { return RecordingEdits(10, 30, {kept(-0.1, 2)}); }, false},
        {"NaN end", [] { return RecordingEdits(10, 30, {kept(0, notANumber)}); }, false},
    };
    for (const auto& c : cases) {
        const QString sentence = errorSentence([&] { c.make().validate(); });
        EXPECT_EQ(sentence, c.valid ? QString() : RecordingEdits::invalidSentence()) << c.name;
    }
}

// A stored duration may differ from the measured one by 0.0001 s in either direction. Without a
// measurement the comparison is skipped, but a measurement that is NaN or infinite counts as a
// changed file.
TEST(RecordingEdits, ValidationAgainstTheMeasuredDuration)
{
    const RecordingEdits edits(1, 30, {kept(0, 1)});
    EXPECT_NO_THROW(edits.validate(1.0001));
    EXPECT_NO_THROW(edits.validate(std::nullopt));
    for (double measured : {1.00011, 0.99989, notANumber, infinity}) {
        EXPECT_EQ(errorSentence([&] { edits.validate(measured); }), RecordingEdits::changedSentence()) << measured;
    }
}

TEST(RecordingEdits, SplitSnapsToTheSourceFrame)
{
    const RecordingEdits edits = whole();
    const QUuid id = edits.segments[0].id;

    // 1.26 s * 30 = 37.8, which rounds to frame 38, so the cut lands at 38/30 s, about 1.2667.
    const auto atOneTwentySix = edits.split(1.26);
    ASSERT_TRUE(atOneTwentySix);
    ASSERT_EQ(atOneTwentySix->segments.size(), 2);
    EXPECT_EQ(atOneTwentySix->segments[0], (RecordingEditSegment{id, 0, 38.0 / 30}));
    EXPECT_EQ(atOneTwentySix->segments[1].start, 38.0 / 30);
    EXPECT_EQ(atOneTwentySix->segments[1].end, 10);
    // The left part keeps the old id and the right part gets a new one, since two clips with the
    // same id would make the list invalid.
    EXPECT_NE(atOneTwentySix->segments[1].id, id);
    EXPECT_EQ(edits.segments.size(), 1) << "the receiver is unchanged";

    // 0.02 * 30 = 0.6 rounds up to frame 1, leaving a left part of exactly one frame.
    const auto nearStart = edits.split(0.02);
    ASSERT_TRUE(nearStart);
    EXPECT_EQ(nearStart->segments[0].end, 1.0 / 30);

    // 0.01 * 30 = 0.3 rounds down to frame 0, so the left part would be empty. The other values
    // lie on or outside the borders, or are not numbers.
    for (double refused : {0.01, 0.0, 10.0, 12.0, notANumber}) EXPECT_FALSE(edits.split(refused)) << refused;
    EXPECT_FALSE(atOneTwentySix->split(38.0 / 30)) << "on a clip border";
    // A split adds one clip, so at the limit of 512 it is refused, while 511 still has room for
    // one.
    EXPECT_FALSE(manyClips(512).split(0.5));
    EXPECT_TRUE(manyClips(511).split(0.5));

    // The second clip of a cut timeline splits at its own source frame.
    const RecordingEdits cut(10, 30, {kept(0, 2), kept(5, 8)});
    // Edited time 3 is 1 s into the second clip, whose source starts at 5, so the cut falls at
    // source time 6.
    const auto later = cut.split(3.0);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->segments[1].end, 6.0);
    EXPECT_EQ(later->segments[2].start, 6.0);
}

TEST(RecordingEdits, RemovingARange)
{
    const RecordingEdits edits = whole();
    const QUuid id = edits.segments[0].id;

    // Unlike a split, a removal is not snapped to frames: 1.01 s is frame 30.3 and stays as it is.
    const auto middle = edits.removing(1.0, 1.01);
    ASSERT_TRUE(middle);
    ASSERT_EQ(middle->segments.size(), 2);
    EXPECT_EQ(middle->segments[0], (RecordingEditSegment{id, 0, 1.0}));
    EXPECT_EQ(middle->segments[1].start, 1.01);
    EXPECT_EQ(middle->segments[1].end, 10);
    EXPECT_NE(middle->segments[1].id, id);

    EXPECT_FALSE(edits.removing(0, 10)) << "nothing would be left";
    EXPECT_FALSE(edits.removing(0.02, 10)) << "the piece left is under a frame";
    // The end may overshoot the timeline by the same 1e-6 s that validation allows a clip.
    EXPECT_TRUE(edits.removing(5, 10.000001));
    EXPECT_FALSE(edits.removing(5, 10.00001));
    EXPECT_FALSE(edits.removing(-1, 2));
    EXPECT_FALSE(edits.removing(3, 3));
    EXPECT_FALSE(edits.removing(notANumber, 3));
    EXPECT_FALSE(edits.removing(10, 10.000001)) << "removes nothing";

    // Across a clip border: each side keeps its own id.
    const RecordingEdits two(10, 30, {kept(0, 4), kept(6, 10)});
    // On the edited timeline the second clip runs from 4 to 8. Removing 3 to 5 takes the last
    // second of the first clip and the first second of the second, whose source start moves from 6
    // to 7.
    const auto across = two.removing(3, 5);
    ASSERT_TRUE(across);
    EXPECT_EQ(across->segments, (QList<RecordingEditSegment>{{two.segments[0].id, 0, 3}, {two.segments[1].id, 7, 10}}));
}

TEST(RecordingEdits, RemovingAClip)
{
    EXPECT_FALSE(whole().removing(whole().segments[0].id));
    const RecordingEdits two(10, 30, {kept(0, 4), kept(6, 10)});
    EXPECT_FALSE(two.removing(QUuid::createUuid()));
    const auto left = two.removing(two.segments[0].id);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->segments, QList<RecordingEditSegment>{two.segments[1]});
}

TEST(RecordingEdits, RunsAndTimelineStarts)
{
    // The third clip overlaps the second, so validate() would refuse this list; joining runs and
    // finding starts work without that check. The first two clips touch at exactly 2 and join into
    // one run under the first id. The third starts at 2.00001, not where that run ends, and stays
    // separate.
    const RecordingEdits touching(10, 30, {kept(0, 2), kept(2, 5), kept(2.00001, 3)});
    const auto runs = touching.contiguousSourceRuns();
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], (RecordingEditSegment{touching.segments[0].id, 0, 5}));
    EXPECT_EQ(runs[1], touching.segments[2]);
    EXPECT_TRUE(RecordingEdits(10, 30).contiguousSourceRuns().isEmpty());

    EXPECT_EQ(touching.timelineStart(touching.segments[0].id), 0);
    // The position is the total length of the clips before it, 2 + 3, whatever their source times
    // are.
    EXPECT_EQ(touching.timelineStart(touching.segments[2].id), 5);
    EXPECT_FALSE(touching.timelineStart(QUuid::createUuid()));
}

// Clips include their start but not their end in both directions, so a border belongs to one clip
// at most. The clips take up edited time 0 to 2, 2 to 5 and 5 to 7.
TEST(RecordingEdits, TimeMappingAtTheBorders)
{
    const RecordingEdits edits(20, 30, {kept(2, 4), kept(10, 13), kept(13, 15)});
    EXPECT_EQ(edits.sourceTime(-0.0), 2);
    EXPECT_EQ(edits.sourceTime(1), 3);
    EXPECT_EQ(edits.sourceTime(2), 10) << "the later clip answers at a border";
    // 6.5 is 1.5 s into the third clip: 13 + 1.5 = 14.5.
    EXPECT_EQ(edits.sourceTime(6.5), 14.5);
    EXPECT_FALSE(edits.sourceTime(7)) << "the end maps to nothing";
    EXPECT_FALSE(edits.sourceTime(-0.001));
    EXPECT_FALSE(edits.sourceTime(notANumber));

    EXPECT_EQ(edits.editedTime(3), 1);
    EXPECT_FALSE(edits.editedTime(4)) << "a clip's end, no clip follows there";
    EXPECT_EQ(edits.editedTime(13), 5) << "a clip's end where the next clip starts";
    EXPECT_FALSE(edits.editedTime(7)) << "removed";
    EXPECT_FALSE(edits.editedTime(infinity));
    EXPECT_FALSE(RecordingEdits(20, 30).editedTime(1));
}

TEST(RecordingEdits, SourceToEditedToSourceIsTheIdentityInsideClips)
{
    // A fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937 random(35);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 200; ++round) {
        RecordingEdits edits(100, 30);
        double at = unit(random) * 5;
        const int count = 1 + int(unit(random) * 8);
        for (int i = 0; i < count && at < 99; ++i) {
            // Each clip is at least 0.1 s long, well over a frame, and ends within the source.
            // Starts stay below 99, so cutting an end off at 100 cannot make the clip too short.
            const double end = std::min(100.0, at + 0.1 + unit(random) * 10);
            edits.segments.append(kept(at, end));
            // About three clips in ten touch the next one, so shared borders get covered as well
            // as gaps.
            at = end + (unit(random) < 0.3 ? 0 : unit(random) * 3);
        }
        ASSERT_NO_THROW(edits.validate());
        for (int probe = 0; probe < 50; ++probe) {
            // The random number stays below 1, so the index stays below the number of clips.
            const auto& segment = edits.segments[qsizetype(unit(random) * edits.segments.size())];
            const double source = segment.start + unit(random) * segment.length();
            const auto edited = edits.editedTime(source);
            ASSERT_TRUE(edited);
            const auto back = edits.sourceTime(*edited);
            ASSERT_TRUE(back);
            EXPECT_NEAR(*back, source, 1e-9);
        }
    }
}

// Each accepted edit feeds the next one, so a slight breach of a rule would build up or be caught
// at its own step.
TEST(RecordingEdits, RandomEditSequencesStayValid)
{
    std::mt19937 random(1035);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int round = 0; round < 40; ++round) {
        RecordingEdits edits(60, 30, {kept(0, 60)});
        for (int step = 0; step < 60; ++step) {
            const double total = edits.editedDuration();
            std::optional<RecordingEdits> next;
            switch (int(unit(random) * 3)) {
            case 0:
                next = edits.split(unit(random) * total);
                break;
            case 1: {
                const double a = unit(random) * total;
                // May reach past the end of the timeline. Such a removal is refused, which is as
                // much part of the run as the accepted ones.
                next = edits.removing(a, a + unit(random) * 3);
                break;
            }
            default:
                // The list cannot be empty here: a result without clips would have failed
                // validation before replacing the current edits.
                next = edits.removing(edits.segments[qsizetype(unit(random) * edits.segments.size())].id);
            }
            // A refusal leaves the edits as they are, and the next step tries something else.
            if (!next) continue;
            ASSERT_NO_THROW(next->validate(60)) << "round " << round << " step " << step;
            ASSERT_EQ(next->sourceDuration(), 60);
            ASSERT_EQ(next->frameRate(), 30);
            edits = *next;
        }
    }
}

TEST(RecordingEdits, CodingRoundTrips)
{
    const RecordingEdits edits(12.5, 29.97, {kept(0, 1.25), kept(3, 12.5)});
    const QByteArray text = Json::encode(edits.toJson());
    EXPECT_TRUE(text.startsWith(R"({"sourceDuration":12.5,"frameRate":29.97,"segments":[{"id":")"));
    // Ids are written in upper case without braces; the comparison is on bytes, so the case
    // matters.
    EXPECT_TRUE(text.contains(edits.segments[0].id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_EQ(RecordingEdits::fromJson(Json::parseOrdered(text, "test")), edits);

    Json::Ordered missing = edits.toJson();
    // A clip without its end must fail to load rather than be given a default.
    missing["segments"][1].erase("end");
    EXPECT_THROW(RecordingEdits::fromJson(missing), VeskError);
    const auto selection = RecordingEditSelection{1.5, 2};
    EXPECT_EQ(RecordingEditSelection::fromJson(selection.toJson()), selection);
}

TEST(VideoTrimRange, WholeTimelineAndFrameRateRule)
{
    const VideoTrimRange range(12.5, 60);
    EXPECT_EQ(range.start, 0);
    EXPECT_EQ(range.end, 12.5);
    EXPECT_EQ(range.frameRate(), 60);
    // A usable rate above 240 is capped at 240. A rate that is zero, negative, NaN or infinite
    // becomes 30 instead, so infinity is treated as unknown and not as very fast.
    EXPECT_EQ(VideoTrimRange(1, 480).frameRate(), 240);
    for (double rate : {0.0, -5.0, notANumber, infinity}) EXPECT_EQ(VideoTrimRange(1, rate).frameRate(), 30) << rate;
    for (double duration : {0.0, -1.0, 1e9, notANumber, infinity}) {
        EXPECT_EQ(errorSentence([&] { VideoTrimRange(duration, 30); }), VideoTrimRange::noDurationSentence())
            << duration;
    }
}

TEST(RecordingEditSelection, BecomesAFrameSnappedRange)
{
    const RecordingEdits edits = whole();
    // 2.49 * 30 = 74.7 goes to frame 75, or 2.5 s, and 9.9996 * 30 = 299.988 goes to frame 300, or
    // 10 s.
    const VideoTrimRange range = RecordingEditSelection{2.49, 9.9996}.range(edits);
    EXPECT_EQ(range.start, 2.5);
    EXPECT_EQ(range.end, 10);
    // The duration of the range is the whole edited timeline, not the length of the selection,
    // which is 7.5 s here.
    EXPECT_EQ(range.duration(), 10);

    // Start snapped up and end snapped down would meet: the range keeps one frame.
    const VideoTrimRange oneFrame = RecordingEditSelection{1.05, 1.05 + 1.0 / 30 - 5e-7}.range(edits);
    EXPECT_EQ(oneFrame.start, 32.0 / 30);
    EXPECT_EQ(oneFrame.end, 32.0 / 30 + 1.0 / 30);

    // Over a cut timeline the range covers the clips' total.
    EXPECT_EQ(RecordingEditSelection({0, 5}).range(RecordingEdits(10, 30, {kept(0, 2), kept(5, 8)})).duration(), 5);

    // In order: 2e-6 s too short for a frame, a start before zero, an end too far past the
    // timeline, and a start that is not a number.
    const RecordingEditSelection refused[] = {{1, 1 + 1.0 / 30 - 2e-6}, {-0.1, 2}, {1, 10.00001}, {notANumber, 2}};
    for (const RecordingEditSelection& bad : refused) {
        EXPECT_EQ(errorSentence([&] { bad.range(edits); }), RecordingEditSelection::invalidSentence())
            << bad.start << "..." << bad.end;
    }
    // Without clips the timeline has no length, and that is reported before the selection itself
    // is judged.
    EXPECT_EQ(errorSentence([&] { RecordingEditSelection{0, 1}.range(RecordingEdits(10, 30)); }),
              VideoTrimRange::noDurationSentence());
}
