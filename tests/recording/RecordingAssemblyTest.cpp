/*
 * Runs the saving of a recording against real little videos made by MediaFixture and reads the
 * outcome back from disk. Most tests write screen parts, and where needed a take's sound, camera
 * clips or cursor files, then pass the list to finishOf, which waits for RecordingAssembly::finish
 * and turns errors into text. The resulting files are probed for length, tracks and picture times,
 * and their sound and cursor files are read too. Each test works in temporary folders of its own,
 * so nothing carries over between tests. Fixtures must be complete on disk before a finish starts,
 * and a cursor file must be written after its video, since it is tied to the video's state at that
 * moment.
 */
#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/Files.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingSoundNote.h"
#include "recording/capture/RecordingPointerStore.h"
#include "support/AwaitTask.h"
#include "support/ChildProcess.h"
#include "support/DecodeErrors.h"
#include "support/MediaFixture.h"
#include "support/SoundTrackSamples.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::MediaFixture;

namespace assembly_test {

// Nanoseconds in one second, the unit of the camera and screen starts below. Fractions such as
// second / 4 and second / 20 divide without a remainder.
constexpr qint64 second = 1'000'000'000;

// A cursor track covering the whole video, with the given default options' smoothing.
RecordingPointerTrack wholeTrack(const QString& video, bool smoothing = true)
{
    // The length is probed from the written file, so the section ends exactly where the video
    // does, whatever the fixture made.
    const double duration = media::Asset::probe(video).duration().seconds();
    RecordingPointerTrack track;
    track.duration = duration;
    track.defaultOptions.smooth = smoothing;
    RecordingPointerSection section;
    section.start = 0;
    section.end = duration;
    // One sample at the start and one halfway: for a one-second part they lie at 0 and 0.5 s.
    section.samples = {{0, 0.25, 0.25, true}, {duration / 2, 0.5, 0.5, true}};
    track.sections = {section};
    return track;
}

// Call it only once the video has its final bytes. The stored data is made from the video as well
// as the track, and a video that changes afterwards makes the cursor file invalid, which the
// failing join test relies on.
void writeCursor(const QString& video, const RecordingPointerTrack& track)
{
    // The cursor file's path is derived from the video's, so finish finds it without being told.
    Files::writeAtomically(RecordingPointerStore::cursorPath(video), RecordingPointerStore::data(track, video));
}

// What a finish ended with: the result, or the text of its error ("cancelled" for a cancellation).
struct Finished {
    // Set on success only; a failure leaves it empty and fills error instead, so tests assert it
    // before reading it and print error when it is missing.
    std::optional<RecordingResult> result;
    QString error;
};

// Waits for the whole save and never throws a standard exception on to the test, so success,
// failure and cancellation can be compared as plain values. The default export makes real
// composites; a test can pass a cheaper one. Progress is not offered here, so the progress test
// calls finish itself.
Finished finishOf(QList<RecordingPart> parts, const QString& directory, std::shared_ptr<CancellableTask> cancel = nullptr,
                  CameraMovieExport::Function cameraExport = &CameraMovieExport::exportMovie)
{
    try {
        // The arguments are moved into the task, so this function keeps no hold on a take's shared
        // sound while the save runs.
        return {awaitTask(RecordingAssembly::finish(std::move(parts), directory, std::move(cancel), std::move(cameraExport))), {}};
    } catch (const CancellationError&) {
        // Caught ahead of the general handler, so a cancellation gives this fixed word and not a
        // described error.
        return {std::nullopt, QStringLiteral("cancelled")};
    } catch (const std::exception& error) {
        return {std::nullopt, describe(error)};
    }
}

// The one joined video a finish returned, without a warning; empty, with a failure, otherwise.
QString joinedVideo(const Finished& finished)
{
    // ADD_FAILURE marks the test as failed but does not stop it. Callers therefore assert that the
    // returned path is not empty before they probe it.
    if (!finished.result || finished.result->files.size() != 1) {
        ADD_FAILURE() << "not one file: " << finished.error.toStdString();
        return {};
    }
    const QString joined = finished.result->files.first();
    // The name tells a newly written video from a part handed back as it was, which would also be
    // a single file.
    EXPECT_TRUE(QFileInfo(joined).fileName().startsWith(QStringLiteral("joined-")));
    EXPECT_FALSE(finished.result->warning);
    return joined;
}

// A composite that is the screen video itself.
void copyingExport(const CameraMovieExport::Request& request, const std::function<void()>&)
{
    // Costs only a file copy, so the camera cases can check overlap times, names and cursor files
    // without waiting for a real composite. The copy keeps the screen's length, and the callback
    // is never called.
    Files::copyRegularFile(request.screenURL, request.destination);
}

class RecordingAssemblyTest : public ::testing::Test {
protected:
    // Writes a one-second video by default. Pictures carry numbers, and firstIndex sets the first
    // one; parts of a take usually start at 0, 30 and 60 so that their numbers run on. All parts
    // of a joinable take need the same size.
    QString part(const QString& name, int firstIndex = 0, std::vector<MediaFixture::Tone> tones = {}, QSize size = QSize(160, 96)) const
    {
        MediaFixture fixture;
        fixture.firstIndex = firstIndex;
        fixture.tones = std::move(tones);
        fixture.size = size;
        return fixture.write(folder.filePath(name));
    }

    // Lists plain files only and leaves hidden ones out. A test that must see hidden files has to
    // ask QDir for them itself.
    QStringList entries(const QString& pattern) const { return QDir(folder.path()).entryList({pattern}, QDir::Files); }

    // Removed with its contents when the fixture object goes, and gtest makes a new object for
    // each test, so fixed names like part-1.mp4 never collide.
    QTemporaryDir folder;
};

// Three files are tried: one with pictures, one that is a well-formed MP4 but holds only sound,
// and one that does not exist. The second shows that being readable is not enough, and it must
// fail with the sentence shown to the user.
TEST_F(RecordingAssemblyTest, ValidateAcceptsOnlyPlayableVideo)
{
    const QString good = part(QStringLiteral("good.mp4"));
    const QString sound = folder.filePath(QStringLiteral("sound.mp4"));
    QProcess ffmpeg;
    // MediaFixture writes videos, so ffmpeg makes the file with sound alone: a one-second sine
    // tone in AAC.
    vesk::test::startWithTest(ffmpeg, QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                            QStringLiteral("-i"), QStringLiteral("sine=duration=1"), QStringLiteral("-c:a"),
                                            QStringLiteral("aac"), sound});
    ASSERT_TRUE(ffmpeg.waitForFinished(30000));
    // Without this check a failed ffmpeg run would leave no file, and validate would then fail for
    // the wrong reason.
    ASSERT_TRUE(QFile::exists(sound));

    EXPECT_NO_THROW(awaitTask(RecordingAssembly::validate(good)));
    // EXPECT_THROW would check only the type; catching by hand lets the sentence be compared too.
    // If nothing is thrown, ADD_FAILURE reports it.
    try {
        awaitTask(RecordingAssembly::validate(sound));
        ADD_FAILURE() << "a file without video passed";
    } catch (const VeskError& error) {
        EXPECT_EQ(error.sentence(), QStringLiteral("No video frames were recorded. Please try again."));
    }
    EXPECT_ANY_THROW(awaitTask(RecordingAssembly::validate(folder.filePath(QStringLiteral("missing.mp4")))));
}

TEST_F(RecordingAssemblyTest, OnePartIsTheResultAsItIs)
{
    // An empty list is an error, not a result with no files.
    EXPECT_EQ(finishOf({}, folder.path()).error, QStringLiteral("No recorded parts are available."));

    const QString only = part(QStringLiteral("part-1.mp4"));
    // Listed after the part is written and before the finish, so any file the save adds shows up
    // as a difference.
    const QStringList before = entries(QStringLiteral("*"));
    const Finished finished = finishOf({RecordingPart{only, std::nullopt, QStringLiteral("Sound was left out.")}}, folder.path());
    ASSERT_TRUE(finished.result) << finished.error.toStdString();
    EXPECT_EQ(finished.result->files, QStringList{only});
    // The part's own warning becomes the result's warning unchanged.
    EXPECT_EQ(finished.result->warning, QStringLiteral("Sound was left out."));
    EXPECT_EQ(entries(QStringLiteral("*")), before) << "nothing is written";
}

// A take's sound, recorded apart from its pictures, is completed and goes under its one part: the sources mixed
// into the first track, the one a player that plays only one plays; the cursor file is carried over.
TEST_F(RecordingAssemblyTest, OnePartGetsItsTakesSoundWithTheSourcesMixedFirst)
{
    const QString only = part(QStringLiteral("part-1.mp4"));
    const RecordingPointerTrack track = wholeTrack(only, false);
    writeCursor(only, track);
    MediaFixture sound;
    // Each tone is start, length and pitch. These two cover the same second, so they stand for two
    // sources sounding at once.
    sound.tones = {{0, 1, 440}, {0, 1, 660}};
    const QString joined = joinedVideo(
        finishOf({RecordingPart{only, std::nullopt, std::nullopt, sound.takeSound(folder.filePath(QStringLiteral("sound-1.mp4")))}},
                 folder.path()));
    ASSERT_FALSE(joined.isEmpty());
    const media::Asset asset = media::Asset::probe(joined);
    // Two sources give three tracks: the mix first, then each source on its own.
    ASSERT_EQ(asset.audioTracks().size(), 3u);
    EXPECT_TRUE(asset.audioTracks()[0].mix);
    // Adding sound must not stretch the video; it stays exactly one second long.
    EXPECT_EQ(asset.duration(), media::Time(1, 1));
    const std::optional<RecordingPointerTrack> carried = RecordingPointerStore::load(joined);
    ASSERT_TRUE(carried);
    EXPECT_EQ(carried->sections.size(), track.sections.size());
}

// Joins three one-second parts that differ in what they bring along. Sound in some parts must
// still give one continuous track, and one part's cursor file must be moved to where that part
// lies in the joined video.
TEST_F(RecordingAssemblyTest, SeveralPartsBecomeOneVideoWithOneMergedCursorFile)
{
    // Sound in the first and last part only; a cursor file for the second part only.
    const QString a = part(QStringLiteral("part-a.mp4"), 0, {{0, 1, 440}});
    const QString b = part(QStringLiteral("part-b.mp4"), 30);
    const QString c = part(QStringLiteral("part-c.mp4"), 60, {{0, 1, 660}});
    // Smoothing is switched off here so that the comparison of options below tests a value chosen
    // for this part.
    const RecordingPointerTrack bTrack = wholeTrack(b, false);
    writeCursor(b, bTrack);

    const QString joined = joinedVideo(finishOf({RecordingPart{a}, RecordingPart{b}, RecordingPart{c}}, folder.path()));
    ASSERT_FALSE(joined.isEmpty());
    const media::Asset asset = media::Asset::probe(joined);
    EXPECT_EQ(asset.videoTrack()->range.duration, media::Time(3, 1));
    // The silent middle part neither drops the sound nor splits it into a track per part.
    EXPECT_EQ(asset.audioTracks().size(), 1u);

    const std::optional<RecordingPointerTrack> merged = RecordingPointerStore::load(joined);
    ASSERT_TRUE(merged);
    EXPECT_DOUBLE_EQ(merged->duration, asset.duration().seconds());
    // The only part with a cursor file supplies the options, although it is not the first part.
    EXPECT_EQ(merged->defaultOptions, bTrack.defaultOptions);
    ASSERT_EQ(merged->sections.size(), 1);
    // Part b's section runs from 0 to 1 s in its own file. The first part's one second is added,
    // giving 1 to 2 s.
    EXPECT_DOUBLE_EQ(merged->sections[0].start, 1.0) << "placed where the first part ends";
    EXPECT_DOUBLE_EQ(merged->sections[0].end, 2.0);

    // Without any cursor file the joined video gets none.
    const Finished plain = finishOf({RecordingPart{a}, RecordingPart{c}}, folder.path());
    ASSERT_TRUE(plain.result);
    EXPECT_FALSE(QFile::exists(RecordingPointerStore::cursorPath(plain.result->files.first())));
}

// A part that a busy machine gave no picture of its own is said with its moment in the take, as its controls counted
// it, and its length; the take is saved all the same.
TEST_F(RecordingAssemblyTest, PartsWithoutAPictureOfTheirOwnAreSaidWithTheirMoments)
{
    using namespace std::chrono_literals;
    // Builds parts from lengths and flags alone. No video stands behind the name, so the sentence
    // must come from these counted values and not from any file.
    const auto parts = [](std::vector<std::pair<std::chrono::nanoseconds, bool>> lengths) {
        QList<RecordingPart> list;
        for (const auto& [length, pictureless] : lengths) {
            RecordingPart part{QStringLiteral("part.mp4")};
            part.length = length;
            part.pictureless = pictureless;
            list.append(part);
        }
        return list;
    };
    // A short part is no loss by itself; only the flag makes it one.
    EXPECT_EQ(RecordingAssembly::missingPicturesSentence(parts({{4s, false}, {300ms, false}})), std::nullopt);
    // The second part begins after 4.2 s, said as 0:04, and its 0.34 s are said as 0.3.
    EXPECT_EQ(RecordingAssembly::missingPicturesSentence(parts({{4200ms, false}, {340ms, true}, {2s, false}})),
              QStringLiteral("Part of your recording is missing: the screen gave no picture for 0.3 seconds at 0:04."));
    // The 30 ms part would round to 0.0 but is said as 0.1. The next gap begins at 0.03 + 61 =
    // 61.03 s, so 1:01, and its 0.25 s become 0.3. The last begins at 61.03 + 0.25 + 0.8 = 62.08
    // s, so 1:02: parts without a picture count towards later moments too.
    EXPECT_EQ(RecordingAssembly::missingPicturesSentence(
                  parts({{30ms, true}, {61s, false}, {250ms, true}, {800ms, false}, {500ms, true}})),
              QStringLiteral("Part of your recording is missing: the screen gave no picture for 0.1 seconds at 0:00, "
                             "0.3 seconds at 1:01 and 0.5 seconds at 1:02."));
    // A Resume whose first picture came late: the part's file starts there, so its opening is missing; a few frames
    // late is not.
    QList<RecordingPart> late = parts({{3s, false}, {900ms, false}, {2s, false}, {600ms, false}});
    // This part begins at 3 s and its first 0.48 s have no picture, which gives 0.5 seconds at
    // 0:03. The 150 ms of the last part stay below what is worth telling.
    late[1].unpictured = 480ms;
    late[3].unpictured = 150ms;
    EXPECT_EQ(RecordingAssembly::missingPicturesSentence(late),
              QStringLiteral("Part of your recording is missing: the screen gave no picture for 0.5 seconds at 0:03."));

    const QString a = part(QStringLiteral("part-a.mp4"), 0);
    const QString b = part(QStringLiteral("part-b.mp4"), 30);
    QList<RecordingPart> recorded{RecordingPart{a, std::nullopt, QStringLiteral("First.")}, RecordingPart{b}};
    // The file itself lasts only one second. The sentence below says 0:02, so the moment comes
    // from this counted length and not from the video.
    recorded[0].length = 2s;
    recorded[1].length = 400ms;
    recorded[1].pictureless = true;
    const Finished finished = finishOf(recorded, folder.path());
    ASSERT_TRUE(finished.result);
    EXPECT_EQ(finished.result->files.size(), 1);
    // The part's own warning comes first and the missing pictures follow it after a space.
    EXPECT_EQ(finished.result->warning,
              QStringLiteral("First. Part of your recording is missing: the screen gave no picture for 0.4 seconds at 0:02."));
}

// Three failures in turn: parts of different sizes, the same parts with a take's sound, and a
// cursor file that is out of date. Each must still give the user every part, in order, with the
// reason in the warning.
TEST_F(RecordingAssemblyTest, AJoinThatFailsKeepsThePartsSeparatelyWithTheReason)
{
    const QString a = part(QStringLiteral("part-a.mp4"));
    // 192 by 96 against the usual 160 by 96 is what makes the join fail.
    const QString wide = part(QStringLiteral("part-wide.mp4"), 30, {}, QSize(192, 96));
    const Finished resized = finishOf({RecordingPart{a, std::nullopt, QStringLiteral("First.")}, RecordingPart{wide}}, folder.path());
    ASSERT_TRUE(resized.result) << resized.error.toStdString();
    EXPECT_EQ(resized.result->files, (QStringList{a, wide}));
    // The order is fixed: what the parts already had to say, then the prefix, then the reason for
    // the failure.
    EXPECT_EQ(resized.result->warning, QStringLiteral("First. ") + RecordingAssembly::joinFailedPrefix()
                                          + QStringLiteral("A recorded part changed size or orientation."));
    // A failed join must not leave a half-written file beside the parts.
    EXPECT_TRUE(entries(QStringLiteral("joined-*")).isEmpty());

    // With the take's sound, each part is joined alone with its stretch of it.
    MediaFixture take;
    // Two seconds of sound for two one-second parts, with a different pitch in each second, so a
    // stretch placed under the wrong part is noticed.
    take.frames = 60;
    take.tones = {{0, 1, 440}, {1, 1, 660}};
    const std::shared_ptr<media::TakeSound> sound = take.takeSound(folder.filePath(QStringLiteral("sound-1.mp4")));
    // Both parts share one sound object, as parts of the same take do; each needs its own second
    // of it.
    const Finished apart = finishOf({RecordingPart{a, std::nullopt, std::nullopt, sound}, RecordingPart{wide, std::nullopt, std::nullopt, sound}},
                                    folder.path());
    ASSERT_TRUE(apart.result) << apart.error.toStdString();
    ASSERT_EQ(apart.result->files.size(), 2);
    for (int index = 0; index < 2; ++index) {
        const QString file = apart.result->files[index];
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("joined-")));
        const std::vector<float> samples = test::SoundTrackSamples::read(file, 0);
        // Measures 4800 samples from sample 4800 on, which at 48000 a second is 0.1 to 0.2 s,
        // clear of the start. The first file must hold 440 there and the second 660, as its sound
        // begins again at the take's second second.
        EXPECT_NEAR(test::SoundTrackSamples::strength(samples, index == 0 ? 440 : 660, 4800, 4800), 0.25, 0.03) << index;
    }

    // A cursor file that no longer matches its video gives up the joined video.
    const QString b = part(QStringLiteral("part-b.mp4"), 30);
    // The order matters: the cursor file is written for the intact video, and only then does the
    // video grow by one byte and stop matching it.
    writeCursor(b, wholeTrack(b));
    QFile grown(b);
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write("x");
    grown.close();
    const Finished stale = finishOf({RecordingPart{a}, RecordingPart{b}}, folder.path());
    ASSERT_TRUE(stale.result) << stale.error.toStdString();
    EXPECT_EQ(stale.result->files, (QStringList{a, b}));
    // Losing the cursor data quietly would be worse than not joining, so both parts come back and
    // the warning says why.
    EXPECT_EQ(stale.result->warning, RecordingAssembly::joinFailedPrefix() + RecordingPointerTrack::invalidSentence());
}

// A take whose sound file could be made only at its resume has sound from that part on, under its pictures.
TEST_F(RecordingAssemblyTest, SoundBegunAtAResumeLiesUnderThatPart)
{
    const QString silent = part(QStringLiteral("part-a.mp4"));
    const QString heard = part(QStringLiteral("part-b.mp4"), 30);
    MediaFixture take;
    take.tones = {{0, 1, 660}};
    const std::shared_ptr<media::TakeSound> sound = take.takeSound(folder.filePath(QStringLiteral("sound-1.mp4")));
    const QString joined = joinedVideo(finishOf({RecordingPart{silent}, RecordingPart{heard, std::nullopt, std::nullopt, sound}}, folder.path()));
    ASSERT_FALSE(joined.isEmpty());
    const std::vector<float> samples = test::SoundTrackSamples::read(joined, 0);
    // Samples 4800 to 43200 lie within the first second, and 52800 to 91200 within the second,
    // each leaving 0.1 s free at both ends so that the edge between the parts does not disturb the
    // measurement.
    EXPECT_LT(test::SoundTrackSamples::strength(samples, 660, 4800, 38400), 0.02) << "under the first part";
    EXPECT_NEAR(test::SoundTrackSamples::strength(samples, 660, 52800, 38400), 0.25, 0.03) << "under the second";
}

// Sound that cannot go under the pictures is never dropped without a word: the file stays where it is, named in
// the warning, and the pictures are saved as they would be without sound; sound that is gone is said to be.
TEST_F(RecordingAssemblyTest, SoundThatCannotGoUnderThePicturesIsKeptAndSaid)
{
    enum class Damage { garbled, truncated, missing, notJoinable };
    struct Case {
        const char* name;
        Damage damage;
        int parts;
        bool resized; // the second part has another size, so the parts cannot be joined
        QStringList files; // "joined" or the parts by name
        // True when the sound file still exists afterwards and the warning must name it; false
        // when there is nothing left to keep.
        bool kept;
    };
    for (const Case& c : {
             Case{"garbled, one part", Damage::garbled, 1, false, {QStringLiteral("a")}, true},
             Case{"truncated, two parts", Damage::truncated, 2, false, {QStringLiteral("joined")}, true},
             Case{"missing, two parts", Damage::missing, 2, false, {QStringLiteral("joined")}, false},
             Case{"not joinable, parts of two sizes", Damage::notJoinable, 2, true, {QStringLiteral("a"), QStringLiteral("b")}, true},
         }) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        const QString a = MediaFixture{}.write(work.filePath(QStringLiteral("part-a.mp4")));
        MediaFixture second;
        second.firstIndex = 30;
        if (c.resized) second.size = QSize(192, 96);
        const QString b = second.write(work.filePath(QStringLiteral("part-b.mp4")));
        MediaFixture heard;
        heard.frames = 60;
        heard.tones = {{0, 2, 440}};
        const std::shared_ptr<media::TakeSound> sound = heard.takeSound(work.filePath(QStringLiteral("sound-1.mp4")));
        // The sound must be completed before it is damaged, because until then it lies in
        // fragments.
        sound->finish();
        QFile file(sound->path());
        switch (c.damage) {
        case Damage::garbled:
            // Opening for writing alone empties the file first, so nothing of the real sound is
            // left, only 4096 equal bytes.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(4096, 'x'));
            file.close();
            break;
        case Damage::truncated: ASSERT_TRUE(file.resize(file.size() / 2)); break;
        case Damage::missing: ASSERT_TRUE(file.remove()); break;
        case Damage::notJoinable: {
            // Sound that reads well but that an MP4 cannot carry.
            ASSERT_TRUE(file.remove());
            QProcess ffmpeg;
            test::startWithTest(ffmpeg, QStringLiteral("ffmpeg"),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                 QStringLiteral("-i"), QStringLiteral("sine=duration=2"), QStringLiteral("-c:a"),
                                 QStringLiteral("pcm_s16le"), QStringLiteral("-f"), QStringLiteral("wav"), sound->path()});
            ASSERT_TRUE(ffmpeg.waitForFinished(30000));
            ASSERT_TRUE(QFile::exists(sound->path()));
            break;
        }
        }
        // Read after the damage, so the later comparison shows that the save left the damaged file
        // byte for byte as it found it. A missing file has nothing to read.
        const QByteArray before = c.damage == Damage::missing ? QByteArray() : Files::readAll(sound->path());

        QList<RecordingPart> parts{RecordingPart{a, std::nullopt, std::nullopt, sound}, RecordingPart{b, std::nullopt, std::nullopt, sound}};
        // Takes the first one or two parts; the unused second video is simply left in the folder.
        const Finished finished = finishOf(parts.first(c.parts), work.path());
        ASSERT_TRUE(finished.result) << finished.error.toStdString();
        const RecordingResult& result = *finished.result;
        ASSERT_EQ(result.files.size(), c.files.size());
        for (qsizetype index = 0; index < c.files.size(); ++index) {
            const QString file = result.files[index];
            if (c.files[index] == QStringLiteral("joined")) {
                EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("joined-")));
                // Each part lasts one second, so the joined video lasts as many seconds as there
                // are parts. The damaged sound must not shorten it.
                EXPECT_EQ(media::Asset::probe(file).videoTrack()->range.duration, media::Time(c.parts, 1));
            } else {
                // A single part whose sound cannot be used comes back itself, without a needless
                // copy.
                EXPECT_EQ(file.toStdString(), (c.files[index] == QStringLiteral("a") ? a : b).toStdString());
            }
        }
        ASSERT_TRUE(result.warning);
        if (c.kept) {
            EXPECT_EQ(result.keptSound, sound->path());
            // The sentence that names the kept file closes the warning, so a failed join can still
            // be told in front of it.
            EXPECT_TRUE(result.warning->endsWith(RecordingAssembly::soundKeptSentence(sound->path()))) << result.warning->toStdString();
            EXPECT_EQ(Files::readAll(sound->path()), before) << "kept as it was";
        } else {
            EXPECT_FALSE(result.keptSound);
            EXPECT_TRUE(result.warning->startsWith(RecordingAssembly::soundLostPrefix())) << result.warning->toStdString();
        }
        // Checked in both directions: only the parts of two sizes may report a failed join, so
        // trouble with the sound alone must not be told as one.
        EXPECT_EQ(result.warning->startsWith(RecordingAssembly::joinFailedPrefix()), c.resized) << result.warning->toStdString();
    }
}

TEST_F(RecordingAssemblyTest, CancellingDuringTheJoinLeavesNoJoinedFile)
{
    MediaFixture longer;
    // Three hundred pictures in each part give the join enough work for the cancel to arrive while
    // it runs.
    longer.frames = 300;
    const QString a = longer.write(folder.filePath(QStringLiteral("part-a.mp4")));
    longer.firstIndex = 300;
    const QString b = longer.write(folder.filePath(QStringLiteral("part-b.mp4")));
    auto cancel = std::make_shared<CancellableTask>();
    // Called directly and not through finishOf, because the cancel has to fall between the start
    // of the task and the wait for it.
    auto finishing = RecordingAssembly::finish({RecordingPart{a}, RecordingPart{b}}, folder.path(), cancel);
    cancel->cancel(); // the join runs on its worker by now
    // Stays empty if the save ends normally, so the comparison below fails in that case.
    QString outcome;
    try {
        awaitTask(std::move(finishing));
    } catch (const CancellationError&) {
        outcome = QStringLiteral("cancelled");
    }
    EXPECT_EQ(outcome, QStringLiteral("cancelled"));
    EXPECT_TRUE(entries(QStringLiteral("joined-*")).isEmpty());
    EXPECT_TRUE(QFile::exists(a) && QFile::exists(b)) << "parts are never deleted";

    auto early = std::make_shared<CancellableTask>();
    // Cancelled before the save begins. Even a single part, which needs no join, must then end as
    // cancelled and not as a result.
    early->cancel();
    EXPECT_EQ(finishOf({RecordingPart{a}}, folder.path(), early).error, QStringLiteral("cancelled"));
}

// Each case shifts the camera clip against a one-second screen part. The cursor file of the
// composite must mark the time in which the camera can be seen, cut to the part's own length.
TEST_F(RecordingAssemblyTest, ACameraPartGetsItsCompositeAndACursorFileWithTheCameraMarked)
{
    const CameraOverlayOptions options{CameraPosition::topLeft, CameraShape::rounded, 0.3, false};
    struct Case {
        const char* name;
        qint64 cameraLead; // how long the camera ran before the first screen frame; negative: after it
        CameraMovieExport::Function exporter;
        // The clip lasts one second. Started 0.25 s early, it ends at 0.75 s of the part. Started
        // 0.5 s late, it would end at 1.5 s and is cut to 1.0. Started 2 s late, it begins after
        // the part is over, so there is no overlap at all.
        std::optional<double> cameraEnd; // none: the part keeps its own video
        std::optional<QString> warning;
    };
    for (const Case& c : {
             Case{"camera started first", second / 4, &copyingExport, 0.75, std::nullopt},
             Case{"camera started later", -second / 2, &copyingExport, 1.0, std::nullopt},
             Case{"no overlap", -2 * second, &copyingExport, std::nullopt,
                  RecordingAssembly::withoutCameraPrefix() + RecordingAssembly::noOverlapSentence()},
             Case{"composited by the export", 0, &CameraMovieExport::exportMovie, 1.0, std::nullopt},
         }) {
        QTemporaryDir work;
        const QString screen = MediaFixture{}.write(work.filePath(QStringLiteral("part-1.mp4")));
        const QString clip = MediaFixture{}.write(work.filePath(QStringLiteral("Vesk-camera-1.mov")));
        writeCursor(screen, wholeTrack(screen));
        // Both starts are read on the same clock; what is expected below depends only on the
        // difference between them.
        const qint64 screenStart = 50 * second;
        const RecordingPart recorded{screen, RecordingPart::Camera{clip, screenStart - c.cameraLead, screenStart, options}};

        const Finished finished = finishOf({recorded}, work.path(), nullptr, c.exporter);
        ASSERT_TRUE(finished.result) << c.name << ": " << finished.error.toStdString();
        // Without an overlap the save still succeeds, and the warning is the only sign that the
        // camera was left out.
        EXPECT_EQ(finished.result->warning, c.warning) << c.name;
        ASSERT_EQ(finished.result->files.size(), 1) << c.name;
        const QString file = finished.result->files.first();
        if (!c.cameraEnd) {
            EXPECT_EQ(file, screen) << c.name;
            continue;
        }
        // A single composite is the result itself, so it keeps its camera name and does not go
        // through a join.
        EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("camera-"))) << c.name;
        const std::optional<RecordingPointerTrack> carried = RecordingPointerStore::load(file);
        ASSERT_TRUE(carried) << c.name;
        ASSERT_EQ(carried->sections.size(), 1) << c.name;
        const RecordingPointerSection& section = carried->sections[0];
        EXPECT_EQ(section.camera, options) << c.name;
        // A camera that started late is seen from that moment on: a lead of minus half a second
        // gives 0.5. One that started early is there from the beginning, so 0.
        const double start = c.cameraLead < 0 ? -double(c.cameraLead) / second : 0;
        EXPECT_NEAR(*section.cameraStart, start, 1e-9) << c.name;
        EXPECT_NEAR(*section.cameraEnd, *c.cameraEnd, 1e-9) << c.name;
    }
}

// A take paused once with the camera on: every picture of the joined video starts when its screen or camera
// picture was taken (the camera's on sixtieths of a second, or with a screen picture that follows within one),
// shows the screen picture of its time, and the video decodes clean, also for a plain conversion by ffmpeg.
TEST_F(RecordingAssemblyTest, ACameraTakeKeepsEachPicturesTimeAcrossAPause)
{
    const CameraOverlayOptions options{CameraPosition::topRight, CameraShape::circle, 0.3, false};
    // Times are written as whole sixtieths, the grid the composite puts camera pictures on, so the
    // lists can be compared by eye.
    const auto at = [](std::initializer_list<int> sixtieths) {
        std::vector<media::Time> times;
        for (const int n : sixtieths) times.push_back(media::Time(n, 60));
        return times;
    };
    struct Recorded {
        std::vector<media::Time> screen;
        double end;
        std::vector<media::Time> expected;
    };
    // In sixtieths the camera's pictures fall at 1.2, 9, 15, 34.2 and 55.8. The first joins the
    // screen picture at 2, which follows within one, and the others land on 9, 15, 34 and 56. The
    // second part ends at 54, so its last camera picture is dropped.
    const std::vector<Recorded> recorded{{at({0, 2, 4, 30, 32, 48}), 1.0, at({0, 2, 4, 9, 15, 30, 32, 34, 48, 56})},
                                         {at({0, 2, 24, 42}), 0.9, at({0, 2, 9, 15, 24, 34, 42})}};
    QList<RecordingPart> parts;
    const qint64 screenStart = 50 * second;
    for (size_t i = 0; i < recorded.size(); ++i) {
        MediaFixture screen;
        screen.times = recorded[i].screen;
        // The parts number their pictures from 0 and from 10, so a number read back also tells
        // which part it came from.
        screen.firstIndex = int(10 * i);
        screen.end = recorded[i].end;
        MediaFixture camera;
        camera.colour = Qt::red;
        // Begun a twentieth of a second before the screen: at 0.02, 0.15, 0.25, 0.57 and 0.93 s of the part.
        camera.times = {media::Time(0, 1), media::Time(7, 100), media::Time(20, 100), media::Time(30, 100), media::Time(62, 100),
                        media::Time(98, 100)};
        // Less the twentieth of a second before the screen, the clip reaches 1.15 s, past the end
        // of both parts, so the camera never runs out early.
        camera.end = 1.2;
        const QString clip = camera.write(folder.filePath(QStringLiteral("Vesk-camera-%1.mov").arg(i)));
        parts.append(RecordingPart{screen.write(folder.filePath(QStringLiteral("part-%1.mp4").arg(i))),
                                   RecordingPart::Camera{clip, screenStart - second / 20, screenStart, options}});
    }

    const QString joined = joinedVideo(finishOf(parts, folder.path()));
    ASSERT_FALSE(joined.isEmpty());
    std::vector<media::Time> expected;
    std::vector<int> indices;
    // Where the current part begins in the joined video: 0 for the first and 1.0 s for the second,
    // which moves its picture at 9 sixtieths to 1.15 s.
    media::Time shift = media::Time::zero();
    for (size_t i = 0; i < recorded.size(); ++i) {
        for (const media::Time& time : recorded[i].expected) {
            expected.push_back(shift + time);
            // Finds the first screen picture after this time; the one before it is still showing.
            // At 15 sixtieths in the second part the next is at 24, place 2, so place 1 shows and
            // the number is 10 + 1 = 11. Each list starts at 0, so there is always an earlier one.
            const auto taken = std::upper_bound(recorded[i].screen.begin(), recorded[i].screen.end(), time);
            indices.push_back(int(10 * i + (taken - recorded[i].screen.begin()) - 1));
        }
        // A scale of 60000 holds 0.9 s exactly, as 54000, so the shift adds no rounding of its
        // own.
        shift = shift + media::Time::fromSeconds(recorded[i].end, 60000);
    }
    const media::Asset asset = media::Asset::probe(joined);
    const std::vector<media::Time> times = asset.pictureTimes();
    // Stops here if the counts differ, because the loop reads both lists with one index. Ten and
    // seven pictures are expected, seventeen in all.
    ASSERT_EQ(times.size(), expected.size());
    media::FrameSource frames(asset);
    for (size_t i = 0; i < times.size(); ++i) {
        EXPECT_NEAR(times[i].seconds(), expected[i].seconds(), 1e-4) << i;
        // The number is read from the decoded picture itself, so a right time with the wrong
        // screen picture under it fails too.
        EXPECT_EQ(MediaFixture::indexOf(frames.frame(times[i]).image), indices[i]) << "at " << times[i].seconds();
    }
    EXPECT_EQ(test::decodeErrors(joined).toStdString(), "");
    EXPECT_EQ(test::decodeErrorsAtGuessedRate(joined).toStdString(), "");
}

// Composites take their while: the save tells how far it is, on the main thread, the parts weighed by length.
TEST_F(RecordingAssemblyTest, CompositesTellHowFarTheSaveIs)
{
    const CameraOverlayOptions options{CameraPosition::topLeft, CameraShape::rounded, 0.3, false};
    QList<RecordingPart> parts;
    for (int index = 0; index < 2; ++index) {
        const QString screen = part(QStringLiteral("part-%1.mp4").arg(index), 30 * index);
        const QString clip = MediaFixture{}.write(folder.filePath(QStringLiteral("Vesk-camera-%1.mov").arg(index)));
        // Screen and camera start together, so both parts are composited over their whole length.
        parts.append(RecordingPart{screen, RecordingPart::Camera{clip, 50 * second, 50 * second, options}});
    }
    std::vector<double> told;
    const Qt::HANDLE main = QThread::currentThreadId();
    bool elsewhere = false;
    const std::function<void(double)> progress = [&](double fraction) {
        told.push_back(fraction);
        // Once true it stays true, so a single report from another thread is enough to fail the
        // test.
        elsewhere = elsewhere || QThread::currentThreadId() != main;
    };
    // Goes to finish directly, since finishOf has no place for a progress function. The real
    // export is needed here because copyingExport never reports anything.
    const RecordingResult result =
        awaitTask(RecordingAssembly::finish(parts, folder.path(), nullptr, &CameraMovieExport::exportMovie, progress));
    ASSERT_EQ(result.files.size(), 1);
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(told.empty());
    // Progress may pause but must not go back when the second composite starts.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    // Two parts of equal length weigh half each, so the first composite fills the range up to 0.5.
    // At least one report must fall there; a jump straight to the end would not pass.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](double fraction) { return fraction > 0.1 && fraction <= 0.5; }));
    // The last report need not be exactly 1, only within 0.05 of it.
    EXPECT_NEAR(told.back(), 1.0, 0.05);
}

// Mixes files that must go with ones that must stay: parts outside the folder or in a subfolder, a
// link to an outside file, a folder named like a part, and a part that was never written.
TEST_F(RecordingAssemblyTest, DiscardingRestartedPartsTouchesOnlyTheirFilesInTheFolder)
{
    const QString video = folder.filePath(QStringLiteral("part-1.mp4"));
    const QString clip = folder.filePath(QStringLiteral("Vesk-camera-1.mov"));
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("part-2.mp4"));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    const QString nested = folder.filePath(QStringLiteral("sub/part-3.mp4"));
    const QString target = outside.filePath(QStringLiteral("target.mp4"));
    const QString link = folder.filePath(QStringLiteral("part-4.mp4"));
    const QString namedFolder = folder.filePath(QStringLiteral("part-5.mp4"));
    // Empty files are enough, since discarding goes by path and does not need a playable video.
    for (const QString& path : {video, RecordingPointerStore::cursorPath(video), clip, elsewhere, nested, target}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QDir().mkpath(namedFolder));
    // The take's sound, still in its fragments, and the note of when it began.
    MediaFixture heard;
    heard.tones = {{0, 1, 440}};
    // Not const, so that the test can let go of it at the end.
    std::shared_ptr<media::TakeSound> sound = heard.takeSound(folder.filePath(QStringLiteral("sound-1.mp4")));
    RecordingSoundNote::write(sound->path());

    // The list of parts is a temporary and is gone after this statement, which leaves the test's
    // own pointer as the last hold on the sound. The missing part-6.mp4 must be passed over
    // without an error.
    RecordingAssembly::discardRestartedParts(
        {RecordingPart{video, RecordingPart::Camera{clip, 0, 0, {}}, std::nullopt, sound}, RecordingPart{elsewhere}, RecordingPart{nested},
         RecordingPart{link}, RecordingPart{namedFolder}, RecordingPart{folder.filePath(QStringLiteral("part-6.mp4"))}},
        folder.path());

    EXPECT_FALSE(QFile::exists(video));
    EXPECT_FALSE(QFile::exists(RecordingPointerStore::cursorPath(video)));
    EXPECT_FALSE(QFile::exists(clip));
    // Asked of the link itself, because QFile::exists would follow it to the target.
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(target)) << "a link goes, not its target";
    EXPECT_TRUE(QFile::exists(elsewhere));
    EXPECT_TRUE(QFile::exists(nested));
    EXPECT_TRUE(QFileInfo(namedFolder).isDir());
    // The note is deleted at once, while the sound is still held; its fragments have to wait for
    // the release below.
    EXPECT_FALSE(QFile::exists(RecordingSoundNote::path(sound->path())));
    sound.reset();
    // Its fragments go with the last part that holds it.
    const QStringList left = QDir(folder.path()).entryList({QStringLiteral("*sound-1*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

} // namespace assembly_test
