/*
 * Runs real media files through the step that turns kept clips into a composition, and then
 * through an export of that composition. The fixture class writes a small video with chosen tones
 * into a temporary folder and probes it; composeKept() turns ranges in seconds into edits measured
 * against that asset and composes them. The tests then look at where each track's segments start,
 * both in the source and on the edited timeline, and decode pictures to see which source frame is
 * shown. Times on the timeline are exact fractions and are compared with equality, while sound
 * borders get a tolerance.
 */
#include "recording/edit/RecordingEditComposition.h"

#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/MediaFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace vesk {
namespace {

using media::Asset;
using media::Composition;
using media::Time;
using test::MediaFixture;

// Kept clips of the recording at 30 frames per second, measured as the composition measures it.
RecordingEdits keptClips(const Asset& asset, std::initializer_list<std::pair<double, double>> ranges)
{
    // The duration must come from the asset itself: composing refuses edits whose recorded
    // duration differs from the measured one by more than a small tolerance.
    RecordingEdits edits(asset.duration().seconds(), 30);
    for (const auto& [start, end] : ranges) edits.segments.push_back(test::kept(start, end));
    return edits;
}

Composition composeKept(const Asset& asset, std::initializer_list<std::pair<double, double>> ranges)
{
    return RecordingEditComposition::make(asset, keptClips(asset, ranges));
}

// Tolerance for sound borders, about 0.0229 s. An AAC frame holds 1024 samples, about 0.0213 s at
// 48 kHz, so a border may be off by one frame but not by two.
constexpr double compositionAacFrame = 1100.0 / 48000;

// Owns the folder the files are written to. It is deleted with the fixture after each test, so
// assets must not be kept beyond that.
class RecordingEditCompositionTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Each tone becomes a sound track of its own, given as start, length and pitch. The default of
    // 60 frames makes 2 s of video at 30 frames per second.
    Asset recording(const char* name, std::vector<MediaFixture::Tone> tones = {}, int frames = 60)
    {
        MediaFixture fixture;
        fixture.frames = frames;
        fixture.tones = std::move(tones);
        return Asset::probe(fixture.write(dir.filePath(QString::fromLatin1(name))));
    }
};

TEST_F(RecordingEditCompositionTest, OneWholeClipIsTheRecordingItself)
{
    const Asset asset = recording("whole.mp4", {{0, 2, 440}});
    const double duration = asset.duration().seconds();
    EXPECT_TRUE(composeKept(asset, {{0, duration}}).isWholeAsset());
    // A clip shorter by a tenth of a microsecond is already an edit, so the shortcut for the
    // untouched recording needs an exact match, not a near one.
    const Composition shorter = composeKept(asset, {{0, duration - 1e-7}});
    EXPECT_FALSE(shorter.isWholeAsset());
    EXPECT_EQ(shorter.tracks().size(), 2u);
}

TEST_F(RecordingEditCompositionTest, ClipsFollowEachOtherOnEveryTrack)
{
    // Two sound tracks; the second starts 0.05 s after the video and ends at 0.75 s.
    const Asset asset = recording("clips.mp4", {{0, 2, 440}, {0.05, 0.7, 660}});
    // The clips last 0.5, 0.3 and 0.4 s, which gives the total of 6/5 s. Each starts where the
    // earlier ones end: at 0, at 1/2 and at 1/2 + 3/10 = 4/5.
    const Composition composition = composeKept(asset, {{0.5, 1.0}, {1.2, 1.5}, {1.6, 2.0}});
    ASSERT_EQ(composition.tracks().size(), 3u);
    EXPECT_EQ(composition.duration(), Time(6, 5));
    const auto& video = composition.tracks()[0].segments;
    ASSERT_EQ(video.size(), 3u);
    EXPECT_EQ(video[1].source.start, Time(6, 5));
    EXPECT_EQ(video[1].at, Time(1, 2));
    EXPECT_EQ(video[2].at, Time(4, 5));

    // The short sound track only meets the first clip, which it leaves at 0.25 s; later clips keep their
    // places on the other tracks.
    const auto& late = composition.tracks()[2].segments;
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].at, Time::zero());
    EXPECT_NEAR(late[0].source.end().seconds(), 0.75, compositionAacFrame);
    EXPECT_EQ(composition.tracks()[1].segments[2].at, Time(4, 5));

    // Edited time 0.6 s shows source time 1.3 s.
    media::FrameSource frames(asset);
    // The second clip begins at edited time 0.5 and source time 1.2, so 0.6 is 0.1 s into it:
    // source time 1.3 s, which is frame 39.
    EXPECT_EQ(MediaFixture::indexOf(frames.frame(*composition.sourceTime(Time(3, 5))).image), 39);
}

TEST_F(RecordingEditCompositionTest, LateSoundLandsLateOnItsTrack)
{
    const Asset asset = recording("late.mp4", {{0.05, 1.5, 440}});
    const Composition composition = composeKept(asset, {{0, 1}, {1.5, 2}});
    const auto& sound = composition.tracks()[1].segments;
    ASSERT_EQ(sound.size(), 2u);
    // The first clip starts at source time 0, so the sound's late start of 0.05 s carries over as
    // a gap on the edited track. Moving it to 0 would put it out of step with the picture.
    EXPECT_NEAR(sound[0].at.seconds(), 0.05, compositionAacFrame);
    // The second clip begins at source time 1.5, inside the sound, which ends near 1.55 s, so here
    // the sound starts right on the clip's border.
    EXPECT_EQ(sound[1].at, Time(1, 1));
    EXPECT_EQ(composition.tracks()[0].segments[0].at, Time::zero());
}

TEST_F(RecordingEditCompositionTest, ClipsPastTheLastFrameWithinTheTolerance)
{
    // Sound runs on after the video's last frame, which ends at exactly 2 s.
    const Asset asset = recording("frames.mp4", {{0, 2.5, 440}});
    // The clip ends 0.0002 s past the last frame and is refused, while the accepted one below
    // overshoots by 0.00005 s. The sound reaching 2.5 s does not help: the picture decides.
    EXPECT_EQ(test::errorSentence([&] { composeKept(asset, {{1, 2.0002}}); }),
              QStringLiteral("A selected clip extends beyond the available video frames."));
    EXPECT_EQ(test::errorSentence([&] { composeKept(asset, {{2.1, 2.4}}); }),
              QStringLiteral("A selected clip extends beyond the available video frames."));
    const Composition accepted = composeKept(asset, {{1, 2.00005}});
    // The small overshoot is cut from the video segment, but the composition keeps the length that
    // was asked for: 2.00005 - 1 = 60003/60000 s.
    EXPECT_EQ(accepted.tracks()[0].segments[0].source.end(), Time(2, 1));
    EXPECT_EQ(accepted.duration(), Time(60003, 60000));
}

TEST_F(RecordingEditCompositionTest, EditsForAnotherDurationFailBeforeAnyTrackIsRead)
{
    const Asset asset = recording("changed.mp4");
    // 0.00011 s is just over the accepted difference of 0.0001 s between the stored and the
    // measured duration.
    RecordingEdits edits(asset.duration().seconds() + 0.00011, 30, {test::kept(0, 1)});
    int checks = 0;
    EXPECT_EQ(test::errorSentence([&] { RecordingEditComposition::make(asset, edits, [&] { ++checks; }); }),
              RecordingEdits::changedSentence());
    // The callback runs during composing, so a count of zero shows that the edits were refused
    // first.
    EXPECT_EQ(checks, 0);
    // The duration is still wrong here as well, yet the sentence is the one for invalid edits: the
    // edits' own rules are checked before the comparison with the file.
    edits.segments.clear();
    EXPECT_EQ(test::errorSentence([&] { RecordingEditComposition::make(asset, edits); }), RecordingEdits::invalidSentence());
}

TEST_F(RecordingEditCompositionTest, SoundOnlyFilesAndCancellation)
{
    MediaFixture sound;
    // A default QSize is invalid, which makes the fixture write a file without a video track.
    sound.size = QSize();
    sound.tones = {{0, 1, 440}};
    const Asset soundOnly = Asset::probe(sound.write(dir.filePath(QStringLiteral("sound.mp4"))));
    EXPECT_EQ(test::errorSentence([&] { composeKept(soundOnly, {{0, 0.5}}); }),
              QStringLiteral("This file has no video track."));

    const Asset asset = recording("cancel.mp4", {{0, 2, 440}});
    // Not derived from any exception class, so the test passes only if the callback's own
    // exception leaves make() unchanged, neither wrapped nor swallowed.
    struct Stop {};
    int checks = 0;
    EXPECT_THROW(RecordingEditComposition::make(asset, keptClips(asset, {{0, 0.5}, {1, 1.5}}), [&] {
        if (++checks == 4) throw Stop{}; // the first clip of the sound track
    }),
                 Stop);
}

// The clips last 0.5 and 0.3 s: 15 and 9 pictures, 24 in all, which is also the number of progress
// reports expected.
TEST_F(RecordingEditCompositionTest, ExportedCompositionPlaysTheKeptClips)
{
    const Asset asset = recording("source.mp4", {{0, 2, 440}, {1.2, 0.8, 660}});
    const Composition composition = composeKept(asset, {{0.5, 1.0}, {1.2, 1.5}});
    const QString target = dir.filePath(QStringLiteral("edited.mp4"));
    std::vector<double> progress;
    media::ExportSession::Settings settings;
    settings.preset = QStringLiteral("ultrafast");
    settings.progress = [&](double value) { progress.push_back(value); };
    media::ExportSession::run(composition, target, settings);

    const Asset edited = Asset::probe(target);
    EXPECT_EQ(edited.videoTrack()->range.end(), Time(4, 5));
    ASSERT_EQ(edited.audioTracks().size(), 2u);
    // The second sound track has nothing during the first clip and starts with the second.
    EXPECT_NEAR(edited.audioTracks()[1].range.start.seconds(), 0.5, compositionAacFrame);
    EXPECT_NEAR(edited.audioTracks()[0].range.end().seconds(), 0.8, compositionAacFrame);
    media::FrameSource frames(edited);
    struct Case {
        int edited;
        int source;
    };
    // The first and last picture of both clips. Picture 14 is source frame 15 + 14 = 29; picture
    // 15 opens the second clip at 1.2 s, source frame 36; picture 23 is 36 + 8 = 44. An error of
    // one frame at the cut would show here.
    for (const Case c : {Case{0, 15}, Case{14, 29}, Case{15, 36}, Case{23, 44}}) {
        EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time(c.edited, 30)).image), c.source) << c.edited;
    }
    ASSERT_EQ(progress.size(), 24u);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // A compositor draws each output picture at the render size, from the composition time. Pictures are
    // drawn on several threads at once, so only the set of times is promised, not their order.
    std::vector<Time> drawn;
    std::mutex drawing;
    settings.renderSize = QSize(80, 48);
    // A start and a length, not a start and an end: a tenth of a second from 0.5 s, which is three
    // pictures. The exported file itself starts at zero again.
    settings.range = {Time(1, 2), Time(1, 10)};
    settings.compositor = [&](const QImage& picture, const Time& time) {
        {
            // The lock covers just the shared list, so the drawing below can still run on several
            // threads at once.
            const std::lock_guard lock(drawing);
            drawn.push_back(time);
        }
        QImage canvas(settings.renderSize, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        // The picture arrives at the recording's own 160x96, not at the render size; scaling and
        // placing it is the compositor's work.
        return picture.size() == QSize(160, 96) ? canvas : QImage();
    };
    media::ExportSession::run(composition, dir.filePath(QStringLiteral("framed.mp4")), settings);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<Time>{Time(1, 2), Time(1, 2) + Time(1, 30), Time(1, 2) + Time(2, 30)}));
    const Asset framed = Asset::probe(dir.filePath(QStringLiteral("framed.mp4")));
    EXPECT_EQ(framed.videoTrack()->naturalSize, QSize(80, 48));
    EXPECT_EQ(framed.videoTrack()->range.end(), Time(1, 10));
    // The middle pixel of the 80x48 picture. White is lossy after encoding, so the check asks for
    // nearly white rather than 255.
    EXPECT_GT(qGray(media::FrameSource(framed).frame(Time::zero()).image.pixel(40, 24)), 240);
}

} // namespace
} // namespace vesk
