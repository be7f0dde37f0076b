// What the media writers leave when the process dies mid-write: a recording's fragmented copy stays playable up to
// the cut and goes when the movie is finished, or takes the movie's place when the disk is full; any other file
// being written leaves nothing visible; a recorded part keeps what was written before its disk filled.
#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/GifWriter.h"
#include "platform/media/OutputFile.h"
#include "platform/media/Remuxer.h"
#include "platform/media/TakeSound.h"
#include "platform/media/VideoWriter.h"
#include "platform/screen/ScreenRecordingOutput.h"
#include "support/DecodeErrors.h"
#include "support/MediaFixture.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

using test::decodeErrors;
using test::MediaFixture;
using test::waitUntil;

class MediaCrashSafety : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Every picture of the movie carries the index of its place.
    static void expectPicturesInOrder(const Asset& asset, double frameRate)
    {
        FrameSource source(asset);
        const int count = int(asset.videoTrack()->range.duration.seconds() * frameRate + 0.5);
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; i += 7) EXPECT_EQ(MediaFixture::indexOf(source.frame(Time(i, int(frameRate))).image), i);
    }
};

TEST_F(MediaCrashSafety, ACrashSafeMovieFinishesAsTheRegularOneWouldBe)
{
    MediaFixture fixture;
    fixture.frames = 75;
    // Sound that starts late keeps its offset through the fragments.
    fixture.tones = {{0.4, 2.0, 440}, {0, 2.5, 660}};
    const Asset regular = Asset::probe(fixture.write(path("regular.mp4")));

    VideoWriter::Settings settings;
    settings.size = fixture.size;
    settings.audioTracks = 2;
    settings.preset = QStringLiteral("ultrafast");
    settings.fastStart = false;
    settings.fragmented = true;
    {
        VideoWriter writer(path("fragmented.mp4"), settings);
        for (int i = 0; i < fixture.frames; ++i) writer.addFrame(MediaFixture::picture(i, fixture.size), Time(i * 2000, 60000));
        for (size_t track = 0; track < fixture.tones.size(); ++track) {
            const MediaFixture::Tone& tone = fixture.tones[track];
            writer.addAudio(int(track), Time::fromSeconds(tone.start, 48000),
                            std::vector<float>(size_t(tone.duration * 48000) * 2, 0.25f));
        }
        // While writing, the fragmented copy is there under a hidden name that tells what it is written for,
        // and nothing at the target.
        EXPECT_FALSE(QFile::exists(path("fragmented.mp4")));
        const QStringList hidden = QDir(dir.path()).entryList({QStringLiteral(".vesk-write-*.mp4")}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(hidden.size(), 1);
        EXPECT_EQ(OutputFile::targetOfHiddenName(hidden.first()), QStringLiteral("fragmented"));
        writer.finish();
    }
    EXPECT_EQ(files(), (QStringList{QStringLiteral("fragmented.mp4"), QStringLiteral("regular.mp4")}));
    QFile finished(path("fragmented.mp4"));
    ASSERT_TRUE(finished.open(QIODevice::ReadOnly));
    EXPECT_FALSE(finished.readAll().contains("moof")) << "still fragmented";
    EXPECT_EQ(finished.permissions() & QFileDevice::ReadOther, 0);

    const Asset asset = Asset::probe(path("fragmented.mp4"));
    EXPECT_EQ(asset.videoTrack()->range, regular.videoTrack()->range);
    ASSERT_EQ(asset.audioTracks().size(), 2u);
    for (size_t track = 0; track < 2; ++track) {
        EXPECT_EQ(asset.audioTracks()[track].range, regular.audioTracks()[track].range) << "track " << track;
    }
    expectPicturesInOrder(asset, 30);
    EXPECT_EQ(decodeErrors(path("fragmented.mp4")), QString());
}

// The page-cache counts of a file (the kernel's cachestat call, Linux 6.5 and later).
struct CacheCounts {
    std::uint64_t cached, dirty, writeback, evicted, recentlyEvicted;
};
std::optional<CacheCounts> cacheCounts(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    constexpr long cachestat = 451;
    const std::uint64_t wholeFile[2] = {0, 0};
    CacheCounts counts{};
    const long result = ::syscall(cachestat, fd, wholeFile, &counts, 0);
    ::close(fd);
    if (result != 0) return std::nullopt;
    return counts;
}

// A power loss while recording keeps every fragment the copy completed: each goes to the disk beside the writing.
// And the copy grows by a fragment each tenth of a second, however long it runs: what a kill loses is the latest
// tenth of a second and what the encoder holds (a picture for each of its threads but one, five at most). A
// picture's packet is written as soon as the picture after it went to the encoder, and a fragment is cut as soon
// as it holds its tenth of a second: neither waits for a later packet.
TEST_F(MediaCrashSafety, EveryFewPicturesAFragmentIsOnTheDisk)
{
    VideoWriter::Settings settings;
    settings.size = QSize(64, 48);
    settings.preset = QStringLiteral("ultrafast");
    settings.prompt = true;
    settings.fastStart = false;
    settings.fragmented = true;
    VideoWriter writer(path("synced.mp4"), settings);
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral(".vesk-write-*.mp4")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(copies.size(), 1);
    const QString copy = dir.filePath(copies.front());
    const auto fragments = [&copy] {
        QFile file(copy);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count("moof") : -1;
    };
    // Pictures a fragment apart: each is a fragment of its own once the encoder lets it go (after its first
    // pictures, which it takes a moment longer over).
    constexpr int held = 5;
    for (int i = 0; i < 30; ++i) {
        writer.addFrame(MediaFixture::picture(i, settings.size), Time(i * 6000, 60000));
        if (i >= 10) {
            ASSERT_GE(fragments(), i - held) << "picture " << i;
        }
    }
    // Over three seconds of movie at 30 pictures a second: what the copy holds is its first fragments.
    constexpr int most = 3;
    int since = 0;
    qint64 size = QFileInfo(copy).size();
    for (int i = 30; i < 130; ++i) {
        writer.addFrame(MediaFixture::picture(i, settings.size), Time(180000 + (i - 30) * 2000, 60000));
        const qint64 now = QFileInfo(copy).size();
        since = now > size ? 0 : since + 1;
        size = now;
        ASSERT_LE(since, most) << "picture " << i;
    }
    if (!cacheCounts(copy)) GTEST_SKIP() << "the kernel does not count a file's pages";
    EXPECT_TRUE(waitUntil([&] {
        const std::optional<CacheCounts> counts = cacheCounts(copy);
        return counts && counts->dirty + counts->writeback == 0;
    }, test::withoutDeadline)) << "fragments left for the disk to take in its own time";
    writer.finish();
}

TEST_F(MediaCrashSafety, WhatAKilledRecordingWroteIsPlayableUpToTheCut)
{
    MediaFixture fixture;
    fixture.frames = 150; // five seconds
    fixture.tones = {{0, 5, 440}};
    const QString killed = fixture.writeCutShort(path("killed.mp4"));
    ASSERT_FALSE(killed.isEmpty());
    // The same, cut in the middle of its last fragment as a file system may leave it.
    QFile whole(killed);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile cut(path("cut.mp4"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(bytes.left(bytes.size() - 3000));
    cut.close();

    for (const char* name : {"killed.mp4", "cut.mp4"}) {
        SCOPED_TRACE(name);
        const QString recovered = dir.filePath(QStringLiteral("recovered-") + QLatin1String(name));
        EXPECT_GT(Remuxer::remux(path(name), recovered), 0);
        const Asset asset = Asset::probe(recovered);
        // A fragment each tenth of a second: what the encoder still held, the fragment being written and one the
        // cut broke are lost, never more than the last second of the pictures or of their sound.
        EXPECT_GE(asset.videoTrack()->range.duration.seconds(), 4.0);
        EXPECT_LE(asset.videoTrack()->range.duration.seconds(), 5.0);
        ASSERT_EQ(asset.audioTracks().size(), 1u);
        EXPECT_GE(asset.audioTracks()[0].range.duration.seconds(), 4.0);
        expectPicturesInOrder(asset, 30);
        EXPECT_EQ(decodeErrors(recovered), QString());
    }
}

// Its first fragment is on the disk a moment after the first pictures: a take killed within its first second
// still comes back, with its sound.
TEST_F(MediaCrashSafety, ARecordingKilledInItsFirstSecondKeepsItsStart)
{
    MediaFixture fixture;
    fixture.frames = 24;
    fixture.tones = {{0, 0.8, 440}};
    const QString killed = fixture.writeCutShort(path("killed.mp4"));
    ASSERT_FALSE(killed.isEmpty());
    const QString recovered = path("recovered.mp4");
    EXPECT_GT(Remuxer::remux(killed, recovered), 0);
    const Asset asset = Asset::probe(recovered);
    ASSERT_TRUE(asset.videoTrack());
    EXPECT_GT(asset.videoTrack()->range.duration.seconds(), 0);
    ASSERT_EQ(asset.audioTracks().size(), 1u);
    EXPECT_GT(asset.audioTracks()[0].range.duration.seconds(), 0);
    EXPECT_EQ(decodeErrors(recovered), QString());
}

TEST_F(MediaCrashSafety, AFileWithNothingPlayableIsRefusedAndLeavesNothing)
{
    MediaFixture fixture;
    fixture.frames = 2; // less than a first fragment: the writer has not written its index yet
    const QString early = fixture.writeCutShort(path("early.mp4"));
    ASSERT_FALSE(early.isEmpty());
    QFile empty(path("empty.mp4"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const char* name : {"early.mp4", "empty.mp4"}) {
        EXPECT_THROW(Remuxer::remux(path(name), path("out.mp4")), PlatformError) << name;
    }
    EXPECT_EQ(files(), (QStringList{QStringLiteral("early.mp4"), QStringLiteral("empty.mp4")}));
}

// While it lives, no file of this process grows past `bytes`: a write beyond fails as on a full disk.
class FullDisk {
public:
    explicit FullDisk(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, before_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit before_{};
    void (*signal_)(int) = nullptr;
};

// A take's sound that cannot be completed keeps what was heard before the disk filled where the sound would be,
// readable as it is, and says why.
TEST_F(MediaCrashSafety, ATakesSoundThatCannotBeCompletedKeepsWhatWasHeard)
{
    MediaFixture heard;
    heard.frames = 300; // ten seconds
    heard.tones = {{0, 10, 440}};
    {
        const FullDisk full(48 * 1024);
        const std::shared_ptr<TakeSound> sound = heard.takeSound(path("sound.mp4"));
        try {
            sound->finish();
            ADD_FAILURE() << "completed on a full disk";
        } catch (const PlatformError& error) {
            // The path is said where the sound is kept.
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Could not write the recording’s sound: %1.").arg(PlatformError::reason(EFBIG)));
        }
    }
    EXPECT_EQ(files(), QStringList{QStringLiteral("sound.mp4")});
    const Asset kept = Asset::probe(path("sound.mp4"));
    ASSERT_EQ(kept.audioTracks().size(), 1u);
    EXPECT_GE(kept.audioTracks()[0].range.duration.seconds(), 1.0);
    EXPECT_LT(kept.audioTracks()[0].range.duration.seconds(), 9.0);
    EXPECT_EQ(decodeErrors(path("sound.mp4")).toStdString(), "");
}

// A part whose disk fills while it is recorded keeps what was written before, playable, and says why without its
// path; whatever else fails leaves no part.
TEST_F(MediaCrashSafety, APartWhoseDiskFillsKeepsWhatWasWritten)
{
    struct Reports {
        QString stoppedEarly;
        QString failure;
        bool finished = false;
    };
    // Ten seconds, handed over as the encoder takes them, until it stops taking any.
    const auto record = [](const QString& file) {
        const QSize size(320, 180);
        Reports reports;
        std::atomic<bool> reported = false;
        ScreenRecordingOutput output(file, {nullptr, [&] { reports.finished = reported = true; },
                                            [&](const QString& sentence) {
                                                reports.failure = sentence;
                                                reported = true;
                                            },
                                            [&](const QString& sentence) {
                                                reports.stoppedEarly = sentence;
                                                reported = true;
                                            }});
        output.begin(size, 30, nullptr, 5);
        for (int i = 0; i < 300; ++i) {
            while (!output.hasRoom() && !reported) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            output.appendFrame(MediaFixture::picture(i, size), std::chrono::seconds(100) + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
        }
        output.end();
        return reports;
    };
    const Reports whole = record(path("whole.mp4"));
    ASSERT_TRUE(whole.finished) << whole.failure.toStdString();
    Reports cut;
    {
        // Room for about a third of it.
        const FullDisk full(rlim_t(QFileInfo(path("whole.mp4")).size() / 3));
        cut = record(path("part.mp4"));
    }
    EXPECT_EQ(cut.failure.toStdString(), "");
    EXPECT_EQ(cut.stoppedEarly, QStringLiteral("Could not write the recording: %1.").arg(PlatformError::reason(EFBIG)));
    EXPECT_TRUE(cut.finished);
    ASSERT_EQ(files(), (QStringList{QStringLiteral("part.mp4"), QStringLiteral("whole.mp4")}));
    const Asset kept = Asset::probe(path("part.mp4"));
    ASSERT_TRUE(kept.videoTrack());
    EXPECT_GE(kept.videoTrack()->range.duration.seconds(), 1.0);
    EXPECT_LT(kept.videoTrack()->range.duration.seconds(), 9.0);
    expectPicturesInOrder(kept, 30);
    EXPECT_EQ(decodeErrors(path("part.mp4")).toStdString(), "");

    // Without room for a whole fragment nothing is kept, and the part fails.
    Reports none;
    {
        const FullDisk full(rlim_t(QFileInfo(path("whole.mp4")).size() / 40));
        none = record(path("none.mp4"));
    }
    EXPECT_FALSE(none.failure.isEmpty());
    EXPECT_EQ(none.stoppedEarly.toStdString(), "");
    EXPECT_FALSE(QFile::exists(path("none.mp4")));
}

// An export is written unnamed: while it is written, and after a writer that never finished, the folder shows
// nothing of it.
TEST_F(MediaCrashSafety, AnExportShowsNothingUntilItIsComplete)
{
    VideoWriter::Settings settings;
    settings.size = QSize(64, 64);
    {
        VideoWriter writer(path("export.mp4"), settings);
        writer.addFrame(MediaFixture::picture(0, settings.size), Time::zero());
        GifWriter gif(path("export.gif"), settings.size, GifWriter::Palette::PerFrame);
        gif.addFrame(MediaFixture::picture(0, settings.size), 10);
        EXPECT_EQ(files(), QStringList());
        writer.finish();
        gif.finish();
    }
    EXPECT_EQ(files(), (QStringList{QStringLiteral("export.gif"), QStringLiteral("export.mp4")}));
    EXPECT_EQ(QFile::permissions(path("export.gif")) & QFileDevice::ReadOther, 0);
    EXPECT_EQ(Asset::probe(path("export.mp4")).duration(), Time(1, 30));
}

} // namespace
} // namespace vesk::media
