// What a recording cut short by a crash left in its work folder comes back at the next start: finished parts and
// the part being written, up to the cut, joined in recording order; only the user's own idle work folders are
// touched, and the user hears one sentence per folder.
#include "library/AppModel.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "recording/RecordingCameraNote.h"
#include "recording/RecordingHandOver.h"
#include "recording/RecordingPartNote.h"
#include "recording/RecordingRecovery.h"
#include "recording/RecordingSoundNote.h"
#include "recording/RecordingWorkFolder.h"
#include "support/AwaitTask.h"
#include "support/MediaFixture.h"
#include "support/SoundTrackSamples.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk::test {
namespace {

using media::Asset;
using media::Time;

const QString firstId = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString secondId = QStringLiteral("22222222-2222-2222-2222-222222222222");
const QString thirdId = QStringLiteral("33333333-3333-3333-3333-333333333333");
const QString fourthId = QStringLiteral("44444444-4444-4444-4444-444444444444");

class RecordingRecoveryTest : public ::testing::Test {
protected:
    QTemporaryDir root;

    QString folder(const QString& id, mode_t mode = 0700, const QTemporaryDir* parent = nullptr) const
    {
        const QString path = (parent ? parent : &root)->filePath(QStringLiteral("Vesk-recording-") + id);
        EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }

    // A file of the folder, last written `second` seconds into the recording.
    static QString written(const QString& path, int second)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1'700'000'000 + second), QFileDevice::FileModificationTime);
        return path;
    }

    // What a take's sound leaves when Vesk is killed: its fragments under their hidden name, last written at
    // `second`, and the note that it began at `began`.
    static QString cutShortSound(const QString& folder, const MediaFixture& fixture, const QString& id, int began, int second)
    {
        const QString sound = QDir(folder).filePath(QStringLiteral("sound-%1.mp4").arg(id));
        QTemporaryDir beside;
        const std::shared_ptr<media::TakeSound> take = fixture.takeSound(beside.filePath(QFileInfo(sound).fileName()));
        const QStringList hidden = QDir(beside.path()).entryList({QStringLiteral(".vesk-write-*")}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(hidden.size(), 1);
        if (hidden.isEmpty()) return {};
        const QString copy = QDir(folder).filePath(hidden.first());
        EXPECT_TRUE(QFile::copy(beside.filePath(hidden.first()), copy));
        RecordingSoundNote::write(sound);
        written(RecordingSoundNote::path(sound), began);
        return written(copy, second);
    }

    // A finished part of `frames` pictures from `firstIndex`, last written at `second`.
    static QString finishedPart(const QString& folder, const QString& id, int frames, int firstIndex, int second,
                                QSize size = QSize(160, 96))
    {
        MediaFixture part;
        part.frames = frames;
        part.firstIndex = firstIndex;
        part.size = size;
        return written(part.write(QDir(folder).filePath(QStringLiteral("part-%1.mp4").arg(id))), second);
    }

    // A take of three finished parts under 4.5 s of its sound, cut short, whose middle part is damaged.
    static void damagedMiddlePart(const QString& work)
    {
        MediaFixture take;
        take.end = 4.5;
        take.tones = {{0, 4.5, 440}};
        cutShortSound(work, take, firstId, 0, 3);
        finishedPart(work, secondId, 30, 0, 1);
        written(QDir(work).filePath(QStringLiteral("part-%1.mp4").arg(thirdId)), 2);
        finishedPart(work, fourthId, 30, 60, 3);
    }

    // How strong a tone is in a video's first sound track from `from` seconds on, for a tenth of a second.
    static double toneAt(const QString& video, double frequency, double from)
    {
        const std::vector<float> samples = SoundTrackSamples::read(video, 0);
        const size_t rate = SoundTrackSamples::sampleRate;
        return SoundTrackSamples::strength(samples, frequency, size_t(from * rate), rate / 10);
    }

    // A restart cut short by a kill: the earlier take's two finished parts under a 440 Hz sound, and the new take's
    // first part, cut short, under an 880 Hz one, whose sound began after the earlier take's last part.
    static void restartCutShort(const QString& work)
    {
        // Fragments of a second each: the sound runs on past the pictures, so that the fragments hold all of theirs.
        MediaFixture earlier;
        earlier.end = 4.5;
        earlier.tones = {{0, 4.5, 440}};
        cutShortSound(work, earlier, firstId, 0, 3);
        finishedPart(work, secondId, 30, 0, 1);
        finishedPart(work, thirdId, 45, 100, 3);
        MediaFixture next;
        next.frames = 90;
        next.firstIndex = 200;
        written(next.writeCutShort(QDir(work).filePath(QStringLiteral(".vesk-write-%1-part-%2.mp4").arg(fourthId, firstId))), 9);
        next.end = 4.5;
        next.tones = {{0, 4.5, 880}};
        cutShortSound(work, next, secondId, 6, 9);
    }

    // The ids the library holds.
    static QSet<QUuid> libraryIds()
    {
        QSet<QUuid> ids;
        for (const CaptureItem& item : AppModel::shared().items()) ids.insert(item.id);
        return ids;
    }

    // What the library got since it held `earlier`, oldest first.
    static QList<CaptureItem> addedSince(const QSet<QUuid>& earlier)
    {
        QList<CaptureItem> added;
        for (const CaptureItem& item : AppModel::shared().items()) {
            if (!earlier.contains(item.id)) added.prepend(item);
        }
        return added;
    }

    static QString cutShort(const QString& folder, int frames, int firstIndex)
    {
        MediaFixture fixture;
        fixture.frames = frames;
        fixture.firstIndex = firstIndex;
        fixture.tones = {{0, frames / 30.0, 440}};
        return fixture.writeCutShort(QDir(folder).filePath(QStringLiteral(".vesk-write-%1.mp4").arg(thirdId)));
    }
};

TEST_F(RecordingRecoveryTest, FinishedPartsAndTheCutShortOneAreJoinedInRecordingOrder)
{
    const QString work = folder(firstId);
    MediaFixture part;
    // Named against their order: the order is the one they were written in.
    part.frames = 30;
    written(part.write(QDir(work).filePath(QStringLiteral("part-FFFFFFFF-0000-0000-0000-000000000000.mp4"))), 1);
    part.frames = 45;
    part.firstIndex = 100;
    written(part.write(QDir(work).filePath(QStringLiteral("part-00000000-0000-0000-0000-000000000000.mp4"))), 3);
    written(cutShort(work, 150, 200), 8);
    // A camera clip and a cursor file are not footage of the screen.
    written(QDir(work).filePath(QStringLiteral("part-00000000-0000-0000-0000-000000000000.veskpointer")), 2);
    written(QDir(work).filePath(QStringLiteral(".vesk-write-%1.mov").arg(secondId)), 8);

    const RecordingRecovery::Found found = RecordingRecovery::recover(work);
    ASSERT_EQ(found.videos.size(), 1);
    EXPECT_TRUE(found.hadFootage);
    EXPECT_EQ(found.size, QSize(160, 96));
    const Asset joined = Asset::probe(found.videos.first().path);
    EXPECT_NEAR(found.seconds, joined.duration().seconds(), 1e-6);
    // Both finished parts whole, and at least the fragments before the last one of the cut-short part.
    EXPECT_GE(found.seconds, 1 + 1.5 + 3.5);
    EXPECT_LE(found.seconds, 1 + 1.5 + 5 + 0.05);
    media::FrameSource frames(joined);
    const std::pair<Time, int> expected[] = {{Time::zero(), 0}, {Time(29, 30), 29}, {Time(1, 1), 100},
                                             {Time(74, 30), 144}, {Time(75, 30), 200}, {Time(165, 30), 290}};
    for (const auto& [time, index] : expected) {
        EXPECT_EQ(MediaFixture::indexOf(frames.frame(time).image), index) << time.seconds();
    }
}

// A take killed before its sound sources answered comes back with its pictures and says its sound was lost; its
// part's note said the sound was awaited.
TEST_F(RecordingRecoveryTest, ATakeKilledBeforeItsSoundCameSaysItsSoundIsLost)
{
    for (const bool awaited : {true, false}) {
        SCOPED_TRACE(awaited ? "sound awaited" : "no sound chosen");
        QTemporaryDir parent;
        const QString work = folder(firstId, 0700, &parent);
        RecordingPartNote::write(finishedPart(work, secondId, 30, 0, 1), {QString(), 1, awaited});
        const RecordingRecovery::Found found = RecordingRecovery::recover(work);
        ASSERT_EQ(found.videos.size(), 1);
        EXPECT_EQ(found.soundLost, awaited);
        EXPECT_EQ(RecordingRecovery::sentences(found, work).contains(RecordingRecovery::soundLostSentence()), awaited);
    }
}

// A take whose sound server answered late, killed at each moment of it: whatever parts were on the disk come back as
// one take, their pictures whole, the sound where it began in them (silence before) and the sentence saying what of
// it is missing. Parts recorded while the sound was awaited name no sound; the sound file begins at the first part
// that heard it, silent until the sound joined that part. A restart is what makes a second take.
TEST_F(RecordingRecoveryTest, ATakeWhoseSoundCameLateComesBackWholeWhenKilledAtAnyMoment)
{
    const qint64 second = 1'000'000'000;
    const QString sound = QStringLiteral("sound-%1.mp4").arg(firstId);
    // Part `index` of the folder: finished, or cut short in its fragments, of `frames` pictures numbered from
    // index * 100, its note placing it in `take` with or without the sound.
    struct Part {
        bool finished;
        int frames;
        int take;
        bool named;
        // Seconds into the part when the sound joined it; 0 when it had it from its start.
        double heard = 0;
    };
    struct Case {
        const char* moment;
        std::vector<Part> parts;
        // The take's sound on the disk, beginning this far into its file's timeline; none when it never came.
        std::optional<double> soundFrom;
        bool soundFinished = false;
        // What comes back: the videos, and each take's shortest and longest length.
        int videos;
        double shortest;
        double longest;
        // Where the first video's first sound track is silent and where it holds the tone; empty without sound.
        std::vector<double> silentAt;
        std::vector<double> toneAt;
        bool soundLost;
        double soundLate;
    };
    const Case cases[] = {
        {"before the sound came", {{false, 90, 1, false}}, std::nullopt, false, 1, 2.0, 3.05, {}, {}, true, 0},
        {"after the sound came late into the part", {{false, 90, 1, true, 1.0}}, 1.0, false, 1, 2.0, 3.05, {0.3}, {1.5}, false, 1.0},
        {"in a pause after the sound came", {{true, 60, 1, true, 1.0}}, 1.0, false, 1, 2.0, 2.05, {0.3}, {1.5}, false, 1.0},
        {"in a pause before the sound came", {{true, 60, 1, false}}, std::nullopt, false, 1, 2.0, 2.05, {}, {}, true, 0},
        {"after a resume, the sound having come in the pause",
         {{true, 60, 1, false}, {false, 90, 1, true}}, 0.0, false, 1, 4.0, 5.05, {0.5, 1.5}, {2.5, 3.5}, false, 2.0},
        {"after a resume, the sound having come in the first part",
         {{true, 60, 1, true, 1.0}, {false, 90, 1, true}}, 1.0, false, 1, 4.0, 5.05, {0.3}, {1.5, 2.5}, false, 1.0},
        {"in the save after Stop", {{true, 60, 1, false}, {true, 60, 1, true}}, 0.0, true, 1, 4.0, 4.05, {1.5}, {2.5, 3.5}, false, 2.0},
        // Notes of a version that did not name the take: the parts that awaited the sound are of the take that names it.
        {"after a resume, the notes naming no take",
         {{true, 60, 0, false}, {false, 90, 0, true}}, 0.0, false, 1, 4.0, 5.05, {0.5, 1.5}, {2.5, 3.5}, false, 2.0},
        {"in a restart's countdown, the sound having come to the new take only",
         {{true, 60, 1, false}, {false, 90, 2, true}}, 0.0, false, 2, 2.0, 3.05, {}, {}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        QTemporaryDir parent;
        const QString work = folder(firstId, 0700, &parent);
        for (size_t index = 0; index < c.parts.size(); ++index) {
            const Part& part = c.parts[index];
            const QString id = QStringLiteral("%1-0000-0000-0000-000000000000").arg(index + 1, 8, 10, QLatin1Char('0'));
            const QString url = QDir(work).filePath(QStringLiteral("part-%1.mp4").arg(id));
            MediaFixture pictures;
            pictures.frames = part.frames;
            pictures.firstIndex = int(index) * 100;
            if (part.finished) written(pictures.write(url), int(index) * 5 + 2);
            else written(pictures.writeCutShort(QDir(work).filePath(QStringLiteral(".vesk-write-%1-part-%2.mp4").arg(secondId, id))), 9);
            const qint64 began = qint64(index + 1) * 10 * second;
            RecordingPartNote::write(url, {part.named ? sound : QString(), began, !part.named, part.take,
                                           part.heard > 0 ? began + qint64(part.heard * second) : 0});
        }
        if (c.soundFrom) {
            MediaFixture heard;
            heard.end = 6;
            heard.tones = {{*c.soundFrom, 6 - *c.soundFrom, 440}};
            if (c.soundFinished) {
                heard.writeTakeSound(QDir(work).filePath(sound));
                RecordingSoundNote::write(QDir(work).filePath(sound));
            } else {
                cutShortSound(work, heard, firstId, 5, 9);
            }
        }

        const RecordingRecovery::Found found = RecordingRecovery::recover(work);
        ASSERT_EQ(found.videos.size(), c.videos);
        EXPECT_EQ(found.takes, c.videos);
        EXPECT_FALSE(found.picturesLost);
        EXPECT_FALSE(RecordingRecovery::keeps(found));
        for (const RecordingRecovery::Video& video : found.videos) {
            const double seconds = Asset::probe(video.path).duration().seconds();
            EXPECT_GE(seconds, c.shortest);
            EXPECT_LE(seconds, c.longest);
        }
        // The pictures of every part, in order, in the first take.
        media::FrameSource frames(Asset::probe(found.videos.first().path));
        EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time::zero()).image), 0);
        if (c.videos == 1 && c.parts.size() > 1) {
            EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time(c.parts[0].frames, 30)).image), 100);
        }
        const QString first = found.videos.first().path;
        EXPECT_EQ(Asset::probe(first).audioTracks().empty(), c.toneAt.empty());
        for (const double at : c.silentAt) EXPECT_LT(toneAt(first, 440, at), 0.02) << at;
        for (const double at : c.toneAt) EXPECT_NEAR(toneAt(first, 440, at), 0.25, 0.03) << at;
        EXPECT_EQ(found.soundLost, c.soundLost);
        EXPECT_NEAR(found.soundLate, c.soundLate, 0.01);
        const QStringList said = RecordingRecovery::sentences(found, work);
        EXPECT_EQ(said.contains(RecordingRecovery::soundLostSentence()), c.soundLost);
        EXPECT_EQ(said.contains(RecordingRecovery::soundLateSentence(c.soundLate)), c.soundLate > 0) << said.join(' ').toStdString();
    }
}

// The camera clip of a part, finished or cut short in its fragments, is drawn into the recovered part where the
// part's note places it; a clip that no note places is said to be lost.
TEST_F(RecordingRecoveryTest, ACameraClipIsDrawnIntoItsPartWhereItsNotePlacesIt)
{
    struct Case {
        bool cutShort;
        bool noted;
    };
    const qint64 second = 1'000'000'000;
    const CameraOverlayOptions options{CameraPosition::topRight, CameraShape::rounded, 0.4, false};
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "cut short " << c.cutShort << ", noted " << c.noted);
        QTemporaryDir work;
        const QString part = work.filePath(QStringLiteral("part-%1.mp4").arg(firstId));
        const QString clip = work.filePath(QStringLiteral("Vesk-camera-%1.mov").arg(secondId));
        MediaFixture screen;
        screen.frames = 90;
        MediaFixture camera;
        camera.frames = 60;
        camera.size = QSize(64, 48);
        camera.colour = QColor(Qt::green);
        if (c.cutShort) {
            const QString hidden = QStringLiteral(".vesk-write-%1-%2.mp4");
            screen.writeCutShort(work.filePath(hidden.arg(thirdId, QFileInfo(part).completeBaseName())));
            camera.writeCutShort(work.filePath(hidden.arg(fourthId, QFileInfo(clip).completeBaseName())));
        } else {
            screen.write(part);
            camera.write(clip);
        }
        // The camera's first picture came half a second after the screen's.
        if (c.noted) RecordingCameraNote::write(part, RecordingPart::Camera{clip, 100 * second + second / 2, 100 * second, options});

        const RecordingRecovery::Found found = RecordingRecovery::recover(work.path());
        ASSERT_EQ(found.videos.size(), 1);
        EXPECT_EQ(found.cameraLost, !c.noted);
        media::FrameSource frames(Asset::probe(found.videos.first().path));
        const QPoint centre = options.topLeftRect(QSizeF(160, 96)).center().toPoint();
        const auto green = [](const QColor& pixel) { return pixel.green() > 150 && pixel.red() < 100 && pixel.blue() < 100; };
        EXPECT_FALSE(green(frames.frame(Time(1, 5)).image.pixelColor(centre)));
        EXPECT_EQ(green(frames.frame(Time(1, 1)).image.pixelColor(centre)), c.noted);
    }
}

// A take cut short in its first part, with system audio and the microphone: the one recovered video holds the
// take's sound, cut short in its own fragments, under its pictures, both sources mixed in its first track.
TEST_F(RecordingRecoveryTest, ATakesSoundCutShortComesBackUnderItsPictures)
{
    const QString work = folder(firstId);
    MediaFixture fixture;
    fixture.frames = 90;
    written(fixture.writeCutShort(QDir(work).filePath(QStringLiteral(".vesk-write-%1.mp4").arg(thirdId))), 3);
    fixture.tones = {{0, 3, 440}, {0, 3, 660}};
    {
        // What a take's sound leaves when Vesk is killed: its fragments under their hidden name.
        QTemporaryDir beside;
        const std::shared_ptr<media::TakeSound> sound = fixture.takeSound(beside.filePath(QStringLiteral("sound-%1.mp4").arg(secondId)));
        const QStringList hidden = QDir(beside.path()).entryList({QStringLiteral(".vesk-write-*")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(hidden.size(), 1);
        ASSERT_TRUE(QFile::copy(beside.filePath(hidden.first()), QDir(work).filePath(hidden.first())));
    }

    const RecordingRecovery::Found found = RecordingRecovery::recover(work);
    ASSERT_EQ(found.videos.size(), 1);
    const Asset recovered = Asset::probe(found.videos.first().path);
    ASSERT_EQ(recovered.audioTracks().size(), 3u);
    EXPECT_TRUE(recovered.audioTracks()[0].mix);
    EXPECT_EQ(recovered.sourceTracks().size(), 2u);
    // The sound's fragments up to a second short of its end, and the pictures' likewise.
    EXPECT_GE(recovered.audioTracks()[0].range.duration.seconds(), 1.5);
}

// Killed after a restart, before the new take replaced the earlier one: both takes come back, each under its own
// sound, whichever sound was written last. Parts with notes go with the sound their notes name, in the order of
// the steady clock, even when the wall clock stepped back during the countdown: by file times, the earlier take's
// last part would then seem to come after the new take's sound began.
TEST_F(RecordingRecoveryTest, ARestartCutShortGivesEachTakeItsOwnSound)
{
    for (const bool clockStepped : {false, true}) {
        SCOPED_TRACE(clockStepped ? "notes, the clock stepped back" : "no notes");
        QTemporaryDir parent;
        const QString work = folder(firstId, 0700, &parent);
        restartCutShort(work);
        if (clockStepped) {
            const auto part = [&](const QString& id) { return QDir(work).filePath(QStringLiteral("part-%1.mp4").arg(id)); };
            const auto sound = [&](const QString& id) { return QStringLiteral("sound-%1.mp4").arg(id); };
            RecordingPartNote::write(part(secondId), {sound(firstId), 100});
            RecordingPartNote::write(part(thirdId), {sound(firstId), 200});
            RecordingPartNote::write(part(firstId), {sound(secondId), 300});
            written(RecordingSoundNote::path(QDir(work).filePath(sound(secondId))), 2);
            written(QDir(work).filePath(QStringLiteral(".vesk-write-%1-part-%2.mp4").arg(fourthId, firstId)), 5);
        }

        const RecordingRecovery::Found found = RecordingRecovery::recover(work);
        ASSERT_EQ(found.videos.size(), 2);
        EXPECT_EQ(found.takes, 2);
        EXPECT_EQ(found.videos[0].title, QStringLiteral("Recovered recording — Take 1"));
        EXPECT_EQ(found.videos[1].title, QStringLiteral("Recovered recording — Take 2"));
        EXPECT_TRUE(found.keptSounds.isEmpty());
        EXPECT_FALSE(found.soundLost);
        const QString earlier = found.videos[0].path;
        const QString next = found.videos[1].path;
        EXPECT_NEAR(Asset::probe(earlier).duration().seconds(), 2.5, 0.05);
        media::FrameSource earlierFrames(Asset::probe(earlier));
        EXPECT_EQ(MediaFixture::indexOf(earlierFrames.frame(Time::zero()).image), 0);
        EXPECT_EQ(MediaFixture::indexOf(earlierFrames.frame(Time(2, 1)).image), 130);
        EXPECT_EQ(MediaFixture::indexOf(media::FrameSource(Asset::probe(next)).frame(Time::zero()).image), 200);
        // Under both parts of the earlier take, its own sound.
        for (const double at : {0.5, 2.0}) {
            EXPECT_NEAR(toneAt(earlier, 440, at), 0.25, 0.03) << at;
            EXPECT_LT(toneAt(earlier, 880, at), 0.02) << at;
        }
        EXPECT_NEAR(toneAt(next, 880, 0.5), 0.25, 0.03);
        EXPECT_LT(toneAt(next, 440, 0.5), 0.02);
    }
}

// A part finished just before the kill may still have its fragments beside it, and an earlier recovery cut short
// may have left what it was writing: the part comes back once.
TEST_F(RecordingRecoveryTest, APartFinishedBesideItsFragmentsComesBackOnce)
{
    QTemporaryDir work;
    const QString part = finishedPart(work.path(), firstId, 30, 0, 1);
    MediaFixture fragments;
    fragments.frames = 30;
    fragments.writeCutShort(work.filePath(QStringLiteral(".vesk-write-%1-part-%2.mp4").arg(secondId, firstId)));
    fragments.writeCutShort(work.filePath(QStringLiteral(".vesk-write-%1-recovered-%2.mp4").arg(thirdId, fourthId)));

    const RecordingRecovery::Found found = RecordingRecovery::recover(work.path());
    ASSERT_EQ(found.videos.size(), 1);
    EXPECT_EQ(found.videos[0].path, part);
    EXPECT_NEAR(found.seconds, 1.0, 0.01);
    EXPECT_FALSE(found.unreadable);
}

// Parts that cannot be joined come back one by one, each with its stretch of the take's sound; a take with a part
// that cannot be played has its sound kept whole in its folder, since the sound of the parts after the missing one
// has no known place; the user reads what happened and where.
TEST_F(RecordingRecoveryTest, WhatCannotBeJoinedKeepsItsSoundAndIsSaid)
{
    AppModel& model = AppModel::shared();
    const QSet<QUuid> earlier = libraryIds();
    MediaFixture take;
    take.end = 3.5;
    take.tones = {{0, 1, 440}, {1, 1, 660}};

    const QString restarted = folder(firstId);
    restartCutShort(restarted);
    // The second part's picture is wider than the first's.
    const QString resized = folder(secondId);
    cutShortSound(resized, take, firstId, 0, 2);
    finishedPart(resized, secondId, 30, 0, 1);
    finishedPart(resized, thirdId, 30, 30, 2, QSize(192, 96));
    const QString damaged = folder(thirdId);
    damagedMiddlePart(damaged);

    model.setStatus(QString());
    awaitTask(RecordingRecovery::run(model, {root.path()}));

    const QList<CaptureItem> added = addedSince(earlier);
    QStringList titles;
    for (const CaptureItem& item : added) titles.append(item.title);
    EXPECT_EQ(titles, (QStringList{"Recovered recording — Take 1", "Recovered recording — Take 2", "Recovered recording — Part 1",
                                   "Recovered recording — Part 2", "Recovered recording"}));
    ASSERT_EQ(added.size(), 5);
    const auto file = [&](int index) { return QDir(model.library()).filePath(added[index].filename); };
    EXPECT_NEAR(toneAt(file(2), 440, 0.5), 0.25, 0.03);
    EXPECT_NEAR(toneAt(file(3), 660, 0.5), 0.25, 0.03);
    EXPECT_LT(toneAt(file(3), 440, 0.5), 0.02);
    EXPECT_TRUE(Asset::probe(file(4)).audioTracks().empty());

    const auto seconds = [&](std::initializer_list<int> indexes) {
        double total = 0;
        for (const int index : indexes) total += Asset::probe(file(index)).duration().seconds();
        return total;
    };
    ASSERT_TRUE(QFileInfo::exists(damaged));
    const QStringList keptSounds = QDir(damaged).entryList({QStringLiteral("recovered-sound-*.mp4")}, QDir::Files);
    ASSERT_EQ(keptSounds.size(), 1);
    const QString keptSound = QDir(damaged).filePath(keptSounds.first());
    // All of the sound that its fragments hold.
    EXPECT_GE(Asset::probe(keptSound).audioTracks().at(0).range.duration.seconds(), 1.5);
    EXPECT_EQ(model.status(),
              QStringList({RecordingRecovery::recoveredSentence(seconds({0, 1})), RecordingRecovery::restartedSentence(),
                           RecordingRecovery::recoveredSentence(seconds({2, 3})),
                           RecordingRecovery::separatedSentence(RecordingRecovery::Separated::withTheirSound),
                           RecordingRecovery::recoveredSentence(seconds({4})), RecordingRecovery::picturesLostSentence(),
                           RecordingRecovery::soundKeptSentence({keptSound}), RecordingRecovery::unreadableKeptSentence(damaged)})
                  .join(QLatin1Char(' ')));
    EXPECT_EQ(RecordingRecovery::soundKeptSentence({keptSound}),
              QStringLiteral("Its sound could not be put under all of its pictures, so it is kept whole in %1.").arg(keptSound));
    EXPECT_FALSE(QFileInfo::exists(restarted));
    EXPECT_FALSE(QFileInfo::exists(resized));
    // Kept for the user, and never recovered twice.
    EXPECT_FALSE(RecordingWorkFolder::claim(damaged));
}

// What the recovery cannot read or make playable is never deleted: the folder stays, kept for the user, and its
// sentence names it. A take whose sound is a link, a pipe, a folder or a damaged file comes back without it and
// says so; a pipe is never opened, and what a link points to and a folder holds stay as they are.
TEST_F(RecordingRecoveryTest, WhatCannotBeReadIsKeptAndSaid)
{
    AppModel& model = AppModel::shared();
    enum class Sound { link, pipe, folder, damaged, none };
    struct Case {
        const char* name;
        Sound sound;
        bool pictures;
    };
    const Case cases[] = {
        {"its sound a link", Sound::link, true},
        {"its sound a pipe", Sound::pipe, true},
        {"its sound a folder", Sound::folder, true},
        {"its sound damaged", Sound::damaged, true},
        {"its only part damaged", Sound::none, false},
    };
    QTemporaryDir elsewhere;
    MediaFixture tone;
    tone.frames = 30;
    tone.tones = {{0, 1, 440}};
    const QString outside = tone.writeTakeSound(elsewhere.filePath(QStringLiteral("outside.mp4")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir parent;
        const QString work = folder(firstId, 0700, &parent);
        const QString sound = QDir(work).filePath(QStringLiteral("sound-%1.mp4").arg(secondId));
        const QString part = QDir(work).filePath(QStringLiteral("part-%1.mp4").arg(thirdId));
        RecordingPartNote::write(part, {QFileInfo(sound).fileName(), 1});
        if (c.pictures) finishedPart(work, thirdId, 30, 0, 1);
        else written(part, 1);
        switch (c.sound) {
        case Sound::link: ASSERT_TRUE(QFile::link(outside, sound)); break;
        case Sound::pipe: ASSERT_EQ(::mkfifo(QFile::encodeName(sound).constData(), 0600), 0); break;
        case Sound::folder:
            ASSERT_TRUE(QDir().mkdir(sound));
            ASSERT_TRUE(QFile::copy(outside, QDir(sound).filePath(QStringLiteral("inside.mp4"))));
            break;
        case Sound::damaged:
            tone.writeTakeSound(sound);
            ASSERT_TRUE(QFile::resize(sound, QFileInfo(sound).size() / 2));
            break;
        case Sound::none: break;
        }
        const QSet<QUuid> earlier = libraryIds();

        model.setStatus(QString());
        awaitTask(RecordingRecovery::run(model, {parent.path()}));

        const QList<CaptureItem> added = addedSince(earlier);
        QStringList expected;
        if (c.pictures) {
            ASSERT_EQ(added.size(), 1);
            EXPECT_TRUE(Asset::probe(QDir(model.library()).filePath(added[0].filename)).audioTracks().empty());
            expected = {RecordingRecovery::recoveredSentence(1), RecordingRecovery::soundLostSentence(),
                        RecordingRecovery::unreadableKeptSentence(work)};
        } else {
            EXPECT_TRUE(added.isEmpty());
            expected = {RecordingRecovery::lostSentence(), RecordingRecovery::unreadableKeptSentence(work)};
        }
        EXPECT_EQ(model.status().toStdString(), expected.join(QLatin1Char(' ')).toStdString());
        // Kept, and never taken up again.
        EXPECT_TRUE(QFileInfo::exists(work));
        EXPECT_FALSE(RecordingWorkFolder::claim(work));
        EXPECT_TRUE(Asset::probe(outside).audioTracks().size() == 1);
        if (c.sound == Sound::folder) {
            EXPECT_TRUE(QFileInfo::exists(QDir(sound).filePath(QStringLiteral("inside.mp4"))));
        }
    }
}

// Killed after the press and before the take's first picture was on the disk: no take began, so nothing of it is
// kept for the user, also when the sound had come; killed again while such a folder, or one kept for its sound, was
// recovered: the next recovery leaves one copy of what it made playable, not one more at each run.
TEST_F(RecordingRecoveryTest, AFolderWithoutAPictureGoesWithItsSoundAndNoCopyIsMadeTwice)
{
    AppModel& model = AppModel::shared();
    MediaFixture heard;
    heard.end = 2.5;
    heard.tones = {{0, 2.5, 440}};
    QTemporaryDir parent;
    const QString work = folder(firstId, 0700, &parent);
    const QString part = QDir(work).filePath(QStringLiteral("part-%1.mp4").arg(thirdId));
    RecordingPartNote::write(part, {QStringLiteral("sound-%1.mp4").arg(secondId), 1});
    // The part's fragments file holds nothing yet, while the take's sound is on the disk.
    written(QDir(work).filePath(QStringLiteral(".vesk-write-%1-part-%2.mp4").arg(fourthId, QFileInfo(part).completeBaseName())), 1);
    cutShortSound(work, heard, secondId, 0, 1);
    const auto copies = [](const QString& in) {
        return QDir(in).entryList({QStringLiteral("recovered-*")}, QDir::Files | QDir::Hidden);
    };
    // A run cut short after it made its copies.
    RecordingRecovery::recover(work);
    EXPECT_EQ(copies(work).size(), 1);
    const QSet<QUuid> earlier = libraryIds();
    model.setStatus(QString());
    awaitTask(RecordingRecovery::run(model, {parent.path()}));
    EXPECT_TRUE(addedSince(earlier).isEmpty());
    EXPECT_EQ(model.status(), RecordingRecovery::lostSentence());
    EXPECT_FALSE(QFileInfo::exists(work));

    // A folder kept for its sound, recovered twice.
    const QString damaged = folder(secondId);
    damagedMiddlePart(damaged);
    for (int run = 0; run < 2; ++run) {
        const RecordingRecovery::Found found = RecordingRecovery::recover(damaged);
        ASSERT_EQ(found.keptSounds.size(), 1);
        EXPECT_EQ(QDir(damaged).entryList({QStringLiteral("recovered-sound-*.mp4")}, QDir::Files),
                  QStringList{QFileInfo(found.keptSounds.first()).fileName()});
    }
}

// Killed while the recovered videos went into the library, or while its folder was removed afterwards: the next
// start adds only what the library does not hold yet, each video once, says what the first run would have said,
// and removes the folder. A take a save was adding when it was killed goes in under the save's own title.
TEST_F(RecordingRecoveryTest, ARecoveryCutShortAddsEachVideoOnce)
{
    AppModel& model = AppModel::shared();
    for (const int addedBeforeTheKill : {0, 1, 2}) {
        SCOPED_TRACE(testing::Message() << addedBeforeTheKill << " added before the kill");
        QTemporaryDir parent;
        const QString work = folder(firstId, 0700, &parent);
        restartCutShort(work);
        // What the first run got to: its videos handed over, some of them added.
        const RecordingRecovery::Found found = RecordingRecovery::recover(work);
        ASSERT_EQ(found.videos.size(), 2);
        RecordingHandOver handOver;
        for (const RecordingRecovery::Video& video : found.videos)
            handOver.videos.append({QFileInfo(video.path).fileName(), QUuid::createUuid(), video.title, found.size});
        handOver.sentence = RecordingRecovery::sentences(found, work).join(QLatin1Char(' '));
        handOver.write(work);
        const QSet<QUuid> earlier = libraryIds();
        for (int index = 0; index < addedBeforeTheKill; ++index) {
            const RecordingHandOver::Video& video = handOver.videos[index];
            awaitTask(model.addVideo(QDir(work).filePath(video.file), 160, 96, video.title, video.id));
        }

        model.setStatus(QString());
        awaitTask(RecordingRecovery::run(model, {parent.path()}));

        const QList<CaptureItem> added = addedSince(earlier);
        ASSERT_EQ(added.size(), 2);
        EXPECT_EQ(added[0].id, handOver.videos[0].id);
        EXPECT_EQ(added[1].id, handOver.videos[1].id);
        EXPECT_EQ(added[1].title, QStringLiteral("Recovered recording — Take 2"));
        EXPECT_EQ(model.status(), handOver.sentence);
        EXPECT_FALSE(QFileInfo::exists(work));
    }

    // A save's hand-over says nothing of its own: the user learns the take was recovered.
    QTemporaryDir parent;
    const QString work = folder(secondId, 0700, &parent);
    const QString joined = finishedPart(work, thirdId, 45, 0, 1);
    finishedPart(work, fourthId, 30, 0, 1);
    RecordingHandOver saving;
    saving.videos.append({QFileInfo(joined).fileName(), QUuid::createUuid(), QStringLiteral("Screen recording"), QSize(160, 96)});
    saving.write(work);
    const QSet<QUuid> earlier = libraryIds();
    model.setStatus(QString());
    awaitTask(RecordingRecovery::run(model, {parent.path()}));
    const QList<CaptureItem> added = addedSince(earlier);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].id, saving.videos[0].id);
    EXPECT_EQ(added[0].title, QStringLiteral("Screen recording"));
    EXPECT_EQ(model.status(), RecordingRecovery::recoveredSentence(1.5));
    EXPECT_FALSE(QFileInfo::exists(work));

    // Killed while the folder was removed, the hand-over going last: nothing goes in again, nothing is said.
    const QString removing = folder(thirdId, 0700, &parent);
    saving.write(removing);
    const QSet<QUuid> saved = libraryIds();
    model.setStatus(QString());
    awaitTask(RecordingRecovery::run(model, {parent.path()}));
    EXPECT_TRUE(addedSince(saved).isEmpty());
    EXPECT_EQ(model.status(), QString());
    EXPECT_FALSE(QFileInfo::exists(removing));

    // A folder kept for what is in no video keeps no second name of a video in the library, and the library
    // window is told where it is.
    const QString keeping = folder(fourthId, 0700, &parent);
    RecordingHandOver kept;
    kept.videos.append({QFileInfo(finishedPart(keeping, firstId, 30, 0, 1)).fileName(), QUuid::createUuid(),
                        QStringLiteral("Screen recording"), QSize(160, 96)});
    kept.sentence = QStringLiteral("Its sound is kept.");
    kept.keep = true;
    kept.write(keeping);
    const QString video = QDir(keeping).filePath(kept.videos[0].file);
    awaitTask(model.addVideo(video, 160, 96, kept.videos[0].title, kept.videos[0].id));
    ASSERT_TRUE(QFileInfo::exists(video));
    model.setKeptRecordingFolder(std::nullopt);
    awaitTask(RecordingRecovery::run(model, {parent.path()}));
    EXPECT_EQ(model.status(), kept.sentence);
    EXPECT_TRUE(QFileInfo::exists(keeping));
    EXPECT_FALSE(QFileInfo::exists(video));
    EXPECT_EQ(model.keptRecordingFolder(), keeping);
    EXPECT_EQ(RecordingWorkFolder::kept(parent.path()), QStringList{keeping});
    model.setKeptRecordingFolder(std::nullopt);
}

TEST_F(RecordingRecoveryTest, AFolderWithNothingPlayableGivesNoVideo)
{
    struct Case {
        const char* name;
        QByteArray content; // of the one file
        bool hadFootage;
        // Recorded, and kept for the user since it cannot be played.
        bool unreadable;
    };
    const Case cases[] = {
        // Killed before its first fragment was written: nothing recorded is in it.
        {".vesk-write-%1.mp4", QByteArray(48, '\0'), true, false},
        {"part-%1.mp4", QByteArray("not a movie"), true, true},
        {"part-%1.veskpointer", QByteArray("{}"), false, false},
        {"camera-%1.mov", QByteArray(100, 'x'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        QFile file(work.filePath(QString::fromLatin1(c.name).arg(fourthId)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        const RecordingRecovery::Found found = RecordingRecovery::recover(work.path());
        EXPECT_TRUE(found.videos.isEmpty());
        EXPECT_EQ(found.hadFootage, c.hadFootage);
        EXPECT_EQ(found.unreadable, c.unreadable);
        EXPECT_EQ(found.seconds, 0);
    }
}

TEST_F(RecordingRecoveryTest, OnlyTheUsersOwnIdleWorkFoldersAreClaimed)
{
    const QString idle = folder(firstId);
    const QString open = folder(secondId, 0755);
    const QString kept = folder(thirdId);
    std::unique_ptr<RecordingWorkFolder> recording = RecordingWorkFolder::create(root.path());
    ASSERT_TRUE(recording);
    // A folder kept for the user to look into stays theirs.
    RecordingWorkFolder::claim(kept)->keep();
    ASSERT_TRUE(QFile::link(idle, root.filePath(QStringLiteral("Vesk-recording-") + fourthId)));
    for (const char* other : {"Vesk-recording-share-11111111-1111-1111-1111-111111111111",
                              "Vesk-recording-aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa", "Vesk-recording-"}) {
        ASSERT_TRUE(QDir(root.path()).mkdir(QLatin1String(other)));
    }

    EXPECT_EQ(RecordingWorkFolder::kept(root.path()), QStringList{kept});
    QSet<QString> claimable;
    for (const QString& path : RecordingWorkFolder::candidates(root.path())) {
        if (RecordingWorkFolder::claim(path)) claimable.insert(path);
    }
    EXPECT_EQ(claimable, QSet<QString>{idle});
    // Claimed once at a time, and free again when the claim ends.
    {
        const auto claimed = RecordingWorkFolder::claim(idle);
        ASSERT_TRUE(claimed);
        EXPECT_FALSE(RecordingWorkFolder::claim(idle));
    }
    EXPECT_TRUE(RecordingWorkFolder::claim(idle));
    // A recording's own folder is free once the recording has let it go.
    EXPECT_FALSE(RecordingWorkFolder::claim(recording->path()));
    const QString ended = recording->path();
    recording.reset();
    EXPECT_TRUE(RecordingWorkFolder::claim(ended));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(ended).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// Folders in every place are taken: the user's cache, and the temporary folder where an earlier version left its.
TEST_F(RecordingRecoveryTest, EachLeftoverGoesIntoTheLibraryWithOneSentence)
{
    AppModel& model = AppModel::shared();
    const QSet<QUuid> earlier = libraryIds();

    const QString recoverable = folder(firstId);
    cutShort(recoverable, 90, 0);
    const QTemporaryDir temporary;
    const QString lost = folder(secondId, 0700, &temporary);
    written(QDir(lost).filePath(QStringLiteral(".vesk-write-%1.mp4").arg(fourthId)), 0);
    const QString empty = folder(thirdId);
    const std::unique_ptr<RecordingWorkFolder> running = RecordingWorkFolder::create(root.path());
    cutShort(running->path(), 90, 0);

    model.setStatus(QString());
    awaitTask(RecordingRecovery::run(model, {root.path(), temporary.path()}));

    const QList<CaptureItem> added = addedSince(earlier);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].title, QStringLiteral("Recovered recording"));
    EXPECT_TRUE(added[0].isVideo);
    EXPECT_EQ(QSize(added[0].width, added[0].height), QSize(160, 96));
    const double seconds = Asset::probe(QDir(model.library()).filePath(added[0].filename)).duration().seconds();
    EXPECT_GE(seconds, 1.5);
    EXPECT_EQ(model.status(), RecordingRecovery::recoveredSentence(seconds) + QLatin1Char(' ') + RecordingRecovery::lostSentence());
    const std::pair<double, const char*> lengths[] = {{0.2, "less than a second"}, {0.5, "1 second"}, {1.4, "1 second"}, {59.6, "1 minute"},
                                                      {61, "1 minute 1 second"}, {83.4, "1 minute 23 seconds"}, {3725, "62 minutes 5 seconds"}};
    for (const auto& [seconds, text] : lengths) {
        EXPECT_EQ(RecordingRecovery::recoveredSentence(seconds),
                  QStringLiteral("Recovered %1 of a recording that ended unexpectedly; it is in your library.").arg(QLatin1String(text)));
    }
    for (const QString& gone : {recoverable, lost, empty}) EXPECT_FALSE(QFileInfo::exists(gone)) << gone.toStdString();
    EXPECT_TRUE(QFileInfo::exists(running->path()));
}

} // namespace
} // namespace vesk::test
