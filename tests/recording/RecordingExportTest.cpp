/*
 * Runs RecordingExport::exportRange on small movies written to a temporary directory and reads the
 * results back as MP4 or GIF. The pictures carry a frame index that can be decoded again, so a
 * test can tell which source frame landed at which time. SetUp writes and probes one recording,
 * and the tests derive their ranges, kept clips and pointer plans from it. Besides the output
 * itself, the tests check what a refused or cancelled export leaves in the directory: the old
 * target unchanged and no temporary file.
 */
#include "recording/edit/RecordingExport.h"

#include "library/CancellationError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/Joiner.h"
#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/MediaFixture.h"
#include "support/ScopedUmask.h"
#include "support/SoundTrackSamples.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using test::errorSentence;
using test::MediaFixture;

// index comes from the picture itself, not from the position in the GIF, so a skipped or repeated
// source frame shows up.
struct GifFrame {
    int index;
    int delay; // hundredths of a second
};

// The frames of a GIF with the fixture index each carries.
std::vector<GifFrame> gifFrames(const QString& path, QSize* size = nullptr)
{
    QImageReader reader(path);
    std::vector<GifFrame> frames;
    for (int i = 0; i < reader.imageCount(); ++i) {
        const QImage image = reader.read();
        // Overwritten for each picture, so the caller gets the size of the last one; a file
        // without pictures leaves it untouched.
        if (size) *size = image.size();
        // The delay is asked for after read(), so it belongs to the picture just decoded. Qt
        // reports milliseconds: 100 ms becomes 10 hundredths.
        frames.push_back({MediaFixture::indexOf(image), reader.nextImageDelay() / 10});
    }
    return frames;
}

// Both ends are assigned after construction, so reversed, negative and NaN values reach the
// exporter exactly as a test gives them.
VideoTrimRange rangeOf(double start, double end)
{
    VideoTrimRange range(100, 30);
    range.start = start;
    range.end = end;
    return range;
}

// A 10-second track with the pointer resting at the centre, for kept clips of a recording.
RecordingPointerPlan pointerAtCentre(const RecordingEdits& edits)
{
    // The track and its single section last as long as the source of the edits. One visible sample
    // at time 0, halfway across and down, is enough for a pointer that never moves.
    RecordingPointerTrack track;
    track.duration = edits.sourceDuration();
    RecordingPointerSection section;
    section.start = 0;
    section.end = edits.sourceDuration();
    section.scale = 1;
    section.samples = {{0, 0.5, 0.5, true}};
    track.sections = {section};
    // The plan is built for exactly these edits; exporting it with other clips is refused, which
    // PlansMustBelongToTheExportedClips relies on.
    return RecordingPointerPlan(track, {true, 1.0, false, false, RecordingPointerOptions::Style::dot}, edits);
}

// At 10 fps a GIF takes every third frame of the 30 fps fixture. The 480 limit does not enlarge
// the 160 × 96 pictures.
const RecordingGIFOptions smallGif{480, 10};

// GoogleTest builds a new fixture object for each test, so no test sees files left by another, and
// the directory is removed with the object.
class RecordingExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString source;
    // Read back from the written file rather than computed from the frame count, so ranges near
    // the end are measured against the duration the file really reports.
    double duration = 0;

    void SetUp() override
    {
        MediaFixture fixture;
        // Thirty frames at 30 fps make about one second, which is why the ranges in these tests
        // stay between 0 and 1.
        fixture.frames = 30;
        source = fixture.write(dir.filePath(QStringLiteral("recording.mp4")));
        duration = media::Asset::probe(source).duration().seconds();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Hidden files are included because a temporary file starting with a dot would otherwise go
    // unnoticed. Sorting by name lets two listings be compared directly; subdirectories are left
    // out.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }

    // Matches the text anywhere in a name. The hyphen keeps recording.veskvideo from counting as a
    // leftover.
    QStringList leftovers() const { return entries().filter(QStringLiteral(".vesk-")); }

    // Passes no edits, pointer plan or zoom plan, so start and end are plain seconds of the source
    // recording.
    void exportGif(const QString& target, double start, double end, RecordingGIFOptions options = smallGif,
                   const std::function<void(double)>& progress = {}, const std::function<void()>& checkCancelled = {},
                   const RecordingCanvasOptions& canvas = {})
    {
        RecordingExport::exportRange(source, target, rangeOf(start, end), RecordingExport::Format::gifWith(options),
                                     canvas, std::nullopt, std::nullopt, std::nullopt, progress, checkCancelled);
    }
};

TEST_F(RecordingExportTest, NeverWritesOverTheRecording)
{
    // Sets up several routes to the same recording: a symbolic link to the file, a directory link
    // leading back from sub, and a hard link.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(source, path(QStringLiteral("link.mp4"))));
    ASSERT_TRUE(QFile::link(dir.path(), path(QStringLiteral("sub/up"))));
    // QFile::link makes symbolic links, so the hard link needs the POSIX call. Resolving paths
    // cannot reveal that hard.mp4 is the recording, since both names are equally real; it takes a
    // comparison of file identity.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(path(QStringLiteral("hard.mp4"))).constData()), 0);
    // Nor its edit project or cursor file beside it, whether they exist yet or not.
    QFile project(path(QStringLiteral("recording.veskvideo")));
    // Opening for writing creates an empty project file, whose size of 0 is checked again at the
    // end. The .veskpointer file is never created, so the list below covers both an existing and
    // an absent companion.
    ASSERT_TRUE(project.open(QIODevice::WriteOnly));
    project.close();
    ASSERT_TRUE(QFile::link(project.fileName(), path(QStringLiteral("project.gif"))));
    // Taken after the links and the project exist, so the later comparison notices both added and
    // removed files.
    const QStringList before = entries();
    // The empty target is refused with the same sentence as the aliases.
    for (const QString& target : {source, path(QStringLiteral("link.mp4")), path(QStringLiteral("sub/../recording.mp4")),
                                  path(QStringLiteral("sub/up/recording.mp4")), path(QStringLiteral("hard.mp4")), QString(),
                                  path(QStringLiteral("project.gif")), path(QStringLiteral("sub/../recording.veskpointer")),
                                  path(QStringLiteral("sub/up/recording.veskvideo"))}) {
        EXPECT_EQ(errorSentence([&] { exportGif(target, 0, 0.5); }), RecordingExport::sameFileSentence()) << target.toStdString();
    }
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(QFileInfo(project.fileName()).size(), 0);
    // An unchanged duration shows that the recording was neither truncated nor replaced through
    // one of its aliases.
    EXPECT_NEAR(media::Asset::probe(source).duration().seconds(), duration, 1e-9);
}

TEST_F(RecordingExportTest, CreatesAndReplacesTheTargetLeavingNoTemporaryFile)
{
    const QString target = path(QStringLiteral("clip.mp4"));
    // The target does not exist yet here; the two exports after it replace the file this one
    // creates.
    RecordingExport::exportRange(source, target, rangeOf(0, 0.5), RecordingExport::Format::mp4(), {}, std::nullopt,
                                 std::nullopt, std::nullopt);
    // The tolerance of 0.04 s is slightly more than one frame at 30 fps, about 0.033 s.
    EXPECT_NEAR(media::Asset::probe(target).duration().seconds(), 0.5, 0.04);
    EXPECT_TRUE(leftovers().isEmpty());

    // The kept clips make the exported timeline: edited 0.4 s is source 0.7 s, frame 21.
    const RecordingEdits edits(duration, 30, {test::kept(0, 0.3), test::kept(0.6, duration)});
    // The range counts edited seconds: 0.2 to 0.3 comes from the first clip, and 0.3 to 0.5 is
    // source 0.6 to 0.8 from the second.
    RecordingExport::exportRange(source, target, rangeOf(0.2, 0.5), RecordingExport::Format::mp4(), {}, edits,
                                 std::nullopt, std::nullopt);
    const media::Asset replaced = media::Asset::probe(target);
    EXPECT_NEAR(replaced.duration().seconds(), 0.3, 0.04);
    media::FrameSource frames(replaced);
    // The time is relative to the export: 1/5 s after its start at edited 0.2 s is edited 0.4 s.
    // That lies 0.1 s into the second clip, so source 0.7 s.
    EXPECT_EQ(MediaFixture::indexOf(frames.frame(media::Time(1, 5)).image), 21);

    // Framed, the movie has the canvas's size: 160 × 96 with padding 0.08 grows to 174 × 110.
    RecordingCanvasOptions framed;
    framed.enabled = true;
    std::vector<double> reports;
    RecordingExport::exportRange(source, target, rangeOf(0.2, 0.5), RecordingExport::Format::mp4(), framed, edits,
                                 pointerAtCentre(edits), std::nullopt, [&](double p) { reports.push_back(p); });
    EXPECT_EQ(media::Asset::probe(target).uprightSize(), QSize(174, 110));
    // With a single report, front and back would be the same element and could not be both 0 and
    // 1.
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 1);
    // Reports between the first and the last stay at or below 0.98, so a caller sees 1 only as the
    // last report.
    for (size_t i = 1; i + 1 < reports.size(); ++i) EXPECT_LE(reports[i], 0.98);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RecordingExportTest, AnExportIsCreatedAsOtherProgramsCreateFilesAndAPrivateOneStaysPrivate)
{
    // A new file normally asks for 0666; mask 027 takes away group write and all access for
    // others, which leaves 0640.
    const test::ScopedUmask mask(027);
    RecordingExport::Format privately = RecordingExport::Format::mp4();
    // Mask 027 clears none of the bits in 0600, so the file must end up with exactly the requested
    // mode.
    privately.fileMode = 0600;
    const struct {
        const char* name;
        RecordingExport::Format format;
        int mode;
    } cases[] = {
        {"clip.mp4", RecordingExport::Format::mp4(), 0640},
        {"clip.gif", RecordingExport::Format::gifWith(RecordingGIFOptions{}), 0640},
        {"work.mp4", privately, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QString::fromLatin1(c.name));
        RecordingExport::exportRange(source, target, rangeOf(0, 0.5), c.format, {}, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(test::ScopedUmask::permissions(target), c.mode);
    }
}

// Whoever receives the movie hears every source in its first and only sound track, each at its recorded level:
// from a recording made before its sources were mixed, and from one with its mix (not counted twice).
TEST_F(RecordingExportTest, AnMp4HoldsEverySourceInOneSoundTrack)
{
    MediaFixture twoSources;
    // The two sources use different frequencies so that each can be measured separately after they
    // are mixed into one track.
    twoSources.tones = {{0, 1, 440}, {0, 1, 660}};
    const QString separate = twoSources.write(path(QStringLiteral("separate.mp4")));
    const QString mixed = path(QStringLiteral("mixed.mp4"));
    media::Joiner::join({MediaFixture{}.write(path(QStringLiteral("pictures.mp4")))}, mixed,
                        media::Joiner::Sound{twoSources.writeTakeSound(path(QStringLiteral("sound.mp4")))});
    // Checks the premise: this recording holds more tracks than the two sources, so an exporter
    // that simply added up what it finds would count sounds twice.
    ASSERT_EQ(media::Asset::probe(mixed).audioTracks().size(), 3u);

    using Samples = test::SoundTrackSamples;
    for (const QString& recording : {separate, mixed}) {
        const QString target = path(QStringLiteral("shared.mp4"));
        // The kept clips last 0.3 s and 0.4 s, so the range 0 to 0.7 covers the whole edited
        // timeline, including the cut between them.
        const RecordingEdits edits(media::Asset::probe(recording).duration().seconds(), 30, {test::kept(0, 0.3), test::kept(0.5, 0.9)});
        // Both recordings export to the same target, so the result has to be examined before the
        // next pass replaces it.
        RecordingExport::exportRange(recording, target, rangeOf(0, 0.7), RecordingExport::Format::mp4(), {}, edits, std::nullopt,
                                     std::nullopt);
        EXPECT_EQ(media::Asset::probe(target).audioTracks().size(), 1u) << recording.toStdString();
        const std::vector<float> samples = Samples::read(target, 0);
        for (const double frequency : {440.0, 660.0}) {
            // A source missing from the track would measure near 0, and one taken from both its
            // own track and the mix would be well above 0.25; the tolerance of 0.03 rules out
            // both.
            EXPECT_NEAR(Samples::strength(samples, frequency, 2400, 4800), 0.25, 0.03) << frequency << " Hz in " << recording.toStdString();
        }
    }
}

TEST_F(RecordingExportTest, CancellingLeavesTheTargetAndNoTemporaryFile)
{
    const QString target = path(QStringLiteral("kept.gif"));
    QFile existing(target);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Known contents let the test tell an untouched target from one that was rewritten.
    existing.write("before");
    existing.close();

    // During the frames, and once the file is complete but not yet in place.
    int calls = 0;
    // The counter is captured by reference, so copies of the function object keep counting
    // together. It throws on the sixth check only.
    const auto duringFrames = [&] {
        if (++calls == 6) throw CancellationError();
    };
    // Looks for a file with the temporary prefix instead of counting checks, so it does not depend
    // on how many checks come before that file appears.
    const auto beforeTheRename = [&] {
        if (!entries().filter(RecordingExport::temporaryPrefix()).isEmpty()) throw CancellationError();
    };
    // The two lambdas have different types, so both are wrapped in std::function to share one
    // list.
    for (const std::function<void()>& cancel : {std::function<void()>(duringFrames), std::function<void()>(beforeTheRename)}) {
        // The second pass uses the file the first one left, so the target has to survive both
        // cancellations.
        EXPECT_THROW(exportGif(target, 0, 0.5, smallGif, {}, cancel), CancellationError);
        EXPECT_TRUE(leftovers().isEmpty());
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("before"));
    }

    // A movie cancelled while it is encoded.
    calls = 0;
    // The GIF pass already advanced the shared counter, hence the reset; otherwise the twentieth
    // check would come too early.
    EXPECT_THROW(RecordingExport::exportRange(source, path(QStringLiteral("new.mp4")), rangeOf(0, 1), RecordingExport::Format::mp4(),
                                              {}, std::nullopt, std::nullopt, std::nullopt, {},
                                              [&] {
                                                  if (++calls == 20) throw CancellationError();
                                              }),
                 CancellationError);
    // There was no earlier file at this target, so a cancelled export must not leave one, not even
    // a partial movie.
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("new.mp4"))));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RecordingExportTest, RangeMustLieWithinTheExportedTimeline)
{
    const QString target = path(QStringLiteral("range.gif"));
    // An end 0.00005 s past the duration is accepted, while 0.0002 s past it is refused below; the
    // tolerance for rounding lies between the two.
    EXPECT_NO_THROW(exportGif(target, duration - 0.2, duration + 0.00005));
    // The length times the rate is 2.0005, and a started frame counts as a whole one, so 3.
    EXPECT_EQ(gifFrames(target).size(), 3u); // 0.20005 s at 10 fps
    // Covers an end too far out, an empty range, a reversed one, a negative start and NaN at
    // either end. Comparisons with NaN are false, so a check that merely looks for start >= end
    // would let it pass.
    for (const auto& [start, end] : std::vector<std::pair<double, double>>{
             {0.5, duration + 0.0002}, {0.5, 0.5}, {0.6, 0.5}, {-0.01, 0.5}, {test::notANumber, 0.5}, {0, test::notANumber}}) {
        EXPECT_EQ(errorSentence([&] { exportGif(path(QStringLiteral("refused.gif")), start, end); }),
                  RecordingExport::invalidRangeSentence())
            << start << " " << end;
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("refused.gif"))));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RecordingExportTest, PlansMustBelongToTheExportedClips)
{
    const RecordingEdits whole(duration, 30, {test::kept(0, duration)});
    const RecordingEdits other(duration, 30, {test::kept(0, 0.5)});
    const QString target = path(QStringLiteral("plans.gif"));
    // The range 0 to 0.2 fits both timelines used here, so a refusal can only come from the plan
    // and not from the range.
    const auto exportWith = [&](const std::optional<RecordingEdits>& edits, const std::optional<RecordingPointerPlan>& pointer,
                                const std::optional<RecordingZoomPlan>& zooms) {
        RecordingExport::exportRange(source, target, rangeOf(0, 0.2), RecordingExport::Format::gifWith(smallGif), {}, edits,
                                     pointer, zooms);
    };
    // Without edits the whole source is exported. A plan for one clip covering all of it is
    // accepted although that clip has a random id of its own.
    EXPECT_NO_THROW(exportWith(std::nullopt, pointerAtCentre(whole), std::nullopt));
    EXPECT_NO_THROW(exportWith(other, pointerAtCentre(other), std::nullopt));
    // Removes the output of the accepted exports, so that the final check proves the refused ones
    // wrote nothing.
    QFile::remove(target);

    EXPECT_EQ(errorSentence([&] { exportWith(std::nullopt, pointerAtCentre(other), std::nullopt); }),
              RecordingPointerTrack::invalidSentence());
    // Equal clips with other ids are other clips.
    const RecordingEdits lookalike(duration, 30, {test::kept(0, 0.5)});
    // kept() draws a new id at each call, so lookalike has the same seconds as other and still
    // does not match.
    EXPECT_EQ(errorSentence([&] { exportWith(other, pointerAtCentre(lookalike), std::nullopt); }),
              RecordingPointerTrack::invalidSentence());
    // The zoom list is empty, yet the plan is refused all the same because it was made for other
    // clips.
    const RecordingZoomPlan zooms(RecordingZoomTrack{true, {}}, other);
    EXPECT_EQ(errorSentence([&] { exportWith(std::nullopt, std::nullopt, zooms); }), RecordingZoomTrack::invalidSentence());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(RecordingExportTest, GifFramesAreTakenOnTheirTimesWithRoundedDelays)
{
    const QString target = path(QStringLiteral("short.gif"));
    std::vector<double> reports;
    // 0.25 s at 10 fps is 2.5 frames, rounded up to 3.
    exportGif(target, 0.5, 0.75, smallGif, [&](double p) { reports.push_back(p); });
    QSize size;
    const auto frames = gifFrames(target, &size);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(size, QSize(160, 96));
    // 0.5, 0.6 and 0.7 s are frames 15, 18 and 21 at 30 fps.
    EXPECT_EQ(frames[0].index, 15);
    EXPECT_EQ(frames[1].index, 18);
    EXPECT_EQ(frames[2].index, 21);
    EXPECT_EQ(frames[0].delay, 10);
    EXPECT_EQ(frames[1].delay, 10);
    // The last frame lasts only for the rest of the range, 0.7 to 0.75 s. The delays add up to 25
    // hundredths, the length asked for.
    EXPECT_EQ(frames[2].delay, 5);
    // One report at the start, one after each of the three frames and one at the end.
    ASSERT_EQ(reports.size(), 5u);
    // The frames share the first 0.95 equally; the remaining step to 1 comes after the last frame.
    const std::vector<double> expected{0, 0.95 / 3, 0.95 * 2 / 3, 0.95, 1};
    for (size_t i = 0; i < reports.size(); ++i) EXPECT_NEAR(reports[i], expected[i], 1e-12);

    // The second delay computes to 1 hundredth and is raised to 2.
    exportGif(target, 0, 0.105);
    const auto shortest = gifFrames(target);
    ASSERT_EQ(shortest.size(), 2u);
    EXPECT_EQ(shortest[1].delay, 2);
}

TEST_F(RecordingExportTest, GifSizeIsTheUprightOrFramedSize)
{
    MediaFixture turned;
    turned.frames = 10;
    // The stored pictures stay 160 × 96; the quarter turn makes the upright size 96 × 160, which
    // the GIF must have because it is decoded here as plain pictures.
    turned.rotation = 90;
    const QString rotated = turned.write(path(QStringLiteral("turned.mp4")));
    const QString target = path(QStringLiteral("turned.gif"));
    RecordingExport::exportRange(rotated, target, rangeOf(0, 0.2), RecordingExport::Format::gifWith(smallGif), {}, std::nullopt,
                                 std::nullopt, std::nullopt);
    QSize size;
    gifFrames(target, &size);
    EXPECT_EQ(size, QSize(96, 160));

    // Framed, the canvas is what is measured and shrunk: 2048 × 1240 at most 480 wide.
    RecordingCanvasOptions framed;
    framed.enabled = true;
    // The wide format gives a 16:9 canvas, so the 5:3 recording comes out as 160 × 90 instead of
    // 160 × 96.
    framed.format = RecordingCanvasFormat::wide;
    exportGif(target, 0, 0.2, smallGif, {}, {}, framed);
    gifFrames(target, &size);
    EXPECT_EQ(size, QSize(160, 90));
}

} // namespace
} // namespace vesk
