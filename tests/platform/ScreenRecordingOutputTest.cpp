// The recording output's converting and writing threads: order, timing and the count of what is kept.
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/Joiner.h"
#include "platform/media/TimeRange.h"
#include "platform/screen/ScreenRecordingOutput.h"
#include "support/DecodeErrors.h"
#include "support/Eventually.h"
#include "support/MediaFixture.h"
#include "support/SoundTrackSamples.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vesk {
namespace {

using media::Time;
using test::MediaFixture;

// However long a busy machine takes to open an encoder: none of these tests is about how long.
constexpr std::chrono::milliseconds warmUp = std::chrono::minutes(2);

// A part written into a folder of its own, with the sentence of its failure.
struct WrittenPart {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("part.mp4"));
    QString failure;
    ScreenRecordingOutput output{path, {nullptr, nullptr, [this](const QString& sentence) { failure = sentence; }}};
};

// The `index`th hundredth of a second of a steady 500 Hz tone, in stereo.
std::vector<float> toneHundredth(int index)
{
    std::vector<float> hundredth(480 * 2);
    for (size_t i = 0; i < hundredth.size() / 2; ++i) {
        hundredth[2 * i] = hundredth[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 500 * double(index * 480 + i) / 48000));
    }
    return hundredth;
}

// Hands a begun part a second of pictures at 30 a second, the first of them `ago` before now; gives when that was.
std::chrono::nanoseconds handASecondOfPictures(WrittenPart& part, QSize size, std::chrono::seconds ago)
{
    const auto start = std::chrono::steady_clock::now().time_since_epoch() - ago;
    for (int i = 0; i < 30; ++i) part.output.appendFrame(MediaFixture::picture(i, size), start + std::chrono::nanoseconds(qint64(i * 1e9 / 30)));
    return start;
}

TEST(ScreenRecordingOutput, FramesHandedOverFasterThanEncodedAreKeptInOrderAtTheirTimesOrCountedAsDropped)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("screen.mp4"));
    QString failure;
    bool finished = false;
    ScreenRecordingOutput output(path, {nullptr, [&] { finished = true; }, [&](const QString& sentence) { failure = sentence; }});
    const QSize size(320, 180);
    const int handed = 90;
    output.begin(size, 30, nullptr, 3);
    // All at once: the queue of three fills whenever the converter or the encoder is behind.
    for (int i = 0; i < handed; ++i) {
        output.appendFrame(MediaFixture::picture(i, size), std::chrono::seconds(100) + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
    }
    output.end();
    ASSERT_TRUE(finished) << failure.toStdString();
    EXPECT_EQ(output.framesWritten() + output.framesDropped(), handed);

    media::FrameSource source(media::Asset::probe(path));
    int previous = -1;
    int kept = 0;
    for (int i = 0; i < handed; ++i) {
        // What shows at the time frame i was handed over: frame i itself, or the latest kept before it.
        const media::FrameSource::Frame frame = source.frame(Time(i, 30));
        const int index = MediaFixture::indexOf(frame.image);
        ASSERT_GE(index, previous) << i;
        ASSERT_LE(index, i);
        EXPECT_EQ(frame.time, Time(index, 30)) << i;
        if (index != previous) ++kept;
        previous = index;
    }
    EXPECT_EQ(previous == -1 ? 0 : kept, output.framesWritten());
    EXPECT_EQ(MediaFixture::indexOf(source.frame(Time::zero()).image), 0);
}

// An output warmed up before the part it is for knows its file: named and begun, it writes the part as any other;
// one that is never named makes no file and reports nothing; a failure while it warms up is reported once named.
TEST(ScreenRecordingOutput, APreparedOutputWritesTheFileItIsNamedForOnly)
{
    const QSize size(320, 180);
    {
        SCOPED_TRACE("named");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part.mp4"));
        bool finished = false;
        ScreenRecordingOutput output;
        output.prepare(size, 30, 5);
        ASSERT_TRUE(output.waitUntilReady(warmUp));
        EXPECT_TRUE(output.preparedFor(size, 30, 5));
        EXPECT_FALSE(output.preparedFor(QSize(640, 360), 30, 5));
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "a file before the name";
        output.name(path, {nullptr, [&] { finished = true; }, nullptr});
        output.begin(size, 30, nullptr, 5);
        EXPECT_FALSE(output.preparedFor(size, 30, 5)) << "begun, it is no longer on offer";
        const auto start = std::chrono::seconds(100);
        for (int i = 0; i < 3; ++i) output.appendFrame(MediaFixture::picture(i, size), start + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
        output.endAt(start + std::chrono::nanoseconds(3 * 1'000'000'000LL / 30));
        output.end();
        ASSERT_TRUE(finished);
        EXPECT_EQ(output.framesWritten(), 3);
        media::FrameSource source(media::Asset::probe(path));
        EXPECT_EQ(MediaFixture::indexOf(source.frame(Time::zero()).image), 0);
    }
    {
        SCOPED_TRACE("never named: it ends with nothing to write when it goes");
        ScreenRecordingOutput output;
        output.prepare(size, 30, 5);
        ASSERT_TRUE(output.waitUntilReady(warmUp));
    }
    {
        SCOPED_TRACE("failed while warming up");
        QTemporaryDir dir;
        QString failure;
        ScreenRecordingOutput output;
        // H.264 cannot take a picture this large: the encoder does not open.
        output.prepare(QSize(100000, 100000), 30, 5);
        ASSERT_TRUE(output.waitUntilReady(warmUp));
        EXPECT_FALSE(output.preparedFor(QSize(100000, 100000), 30, 5));
        output.name(dir.filePath(QStringLiteral("part.mp4")), {nullptr, nullptr, [&](const QString& sentence) { failure = sentence; }});
        EXPECT_FALSE(failure.isEmpty());
    }
}

// An encoder held up (here: a prepared output not yet named, whose writer holds every converted picture) keeps
// the frames handed over meanwhile as long as their converted pictures fit in the catch-up memory, so a busy
// machine's slow first second loses no frame; large pictures get fewer, so memory stays bounded.
TEST(ScreenRecordingOutput, AnEncoderHeldUpKeepsTheFramesWhosePicturesFitItsCatchUpMemory)
{
    struct Case {
        QSize size;
        int kept; // the queue's 3, the notice's 7 at 30 a second, and those fitting 64 MiB at 12 bits a pixel
    };
    for (const Case& c : {Case{QSize(1280, 720), 3 + 7 + 48}, Case{QSize(3840, 2160), 3 + 7 + 5}}) {
        SCOPED_TRACE(c.kept);
        ScreenRecordingOutput output;
        output.prepare(c.size, 30, 3);
        ASSERT_TRUE(output.waitUntilReady(warmUp));
        const QImage picture = MediaFixture::picture(0, c.size);
        for (int i = 0; i < c.kept; ++i) {
            // The converter takes each in its time.
            ASSERT_TRUE(test::eventually([&] { return output.hasRoom(); })) << i;
            output.appendFrame(picture, std::chrono::seconds(100) + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
        }
        EXPECT_FALSE(output.hasRoom());
        EXPECT_EQ(output.framesDropped(), 0);
    }
}

// A pause or stop right after a grab would leave a last picture of a few milliseconds, which players merge with
// the next part's first: such a picture is left out and the movie ends where it began. A last picture that lasts
// a whole frame stays, up to the last frame boundary before the end.
TEST(ScreenRecordingOutput, ALastPictureShorterThanAFrameIsLeftOut)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds after; // when the movie ends, after the third picture
        qint64 written;
        Time duration;
    };
    const Case cases[] = {
        {"a moment after it", std::chrono::milliseconds(3), 2, Time(2, 30)},
        {"a whole frame after it", std::chrono::milliseconds(40), 3, Time(3, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrittenPart part;
        const QSize size(320, 180);
        part.output.begin(size, 30, nullptr, 5);
        const auto start = std::chrono::seconds(100);
        for (int i = 0; i < 3; ++i) {
            part.output.appendFrame(MediaFixture::picture(i, size), start + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
            ASSERT_TRUE(part.output.waitUntilReady(warmUp));
        }
        part.output.endAt(start + std::chrono::nanoseconds(2 * 1'000'000'000LL / 30) + c.after);
        part.output.end();
        ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
        EXPECT_EQ(part.output.framesWritten(), c.written);
        const media::Asset asset = media::Asset::probe(part.path);
        EXPECT_NEAR(asset.videoTrack()->range.duration.seconds(), c.duration.seconds(), 0.001);
    }
}

// A pause told a while after the last picture (the grabs before it missed on a busy machine) ends the part on its
// frame grid, its sound with it: parts joined back to back keep one grid. Off it, a player that times the
// pictures on the rate it guesses from the file, which missed grabs bring under the grid's, puts two of them on
// one tick and fails to decode them.
TEST(ScreenRecordingOutput, APartEndsOnItsFrameGridSoJoinedPartsDecodeClean)
{
    QTemporaryDir dir;
    const auto sound = std::make_shared<media::TakeSound>(dir.filePath(QStringLiteral("sound.mp4")), std::vector<QString>{QStringLiteral("A")});
    const QSize size(320, 180);
    std::list<WrittenPart> parts;
    QStringList paths;
    for (int index = 0; index < 3; ++index) {
        WrittenPart& part = parts.emplace_back();
        part.output.begin(size, 30, sound, 60);
        ASSERT_TRUE(part.output.waitUntilReady(warmUp));
        const auto start = std::chrono::seconds(100 + 10 * index);
        const auto at = [&](double seconds) { return start + std::chrono::nanoseconds(qint64(seconds * 1e9)); };
        // Grabs on the 1/30 s grid, every fourth one missed and the last three before the pause too; the pause
        // comes 59.37 frames in, and the part ends 59 frames in.
        for (int i = 0; i < 57; ++i) {
            if (i % 4 != 3) part.output.appendFrame(MediaFixture::picture(i, size), start + std::chrono::nanoseconds(i * 1'000'000'000LL / 30));
        }
        for (int chunk = 0; chunk < 200; ++chunk) part.output.appendAudio(0, at(chunk / 100.0), toneHundredth(chunk));
        part.output.endAt(at(59.37 / 30));
        part.output.end();
        ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
        EXPECT_EQ(media::Asset::probe(part.path).videoTrack()->range.duration, Time(59, 30)) << "part " << index;
        EXPECT_EQ(sound->length(), (index + 1) * 59 * 1600) << "part " << index;
        paths.append(part.path);
    }
    sound->finish();
    const QString joined = dir.filePath(QStringLiteral("joined.mp4"));
    media::Joiner::join(paths, joined, media::Joiner::Sound{sound->path()});

    std::vector<double> offGrid;
    for (const Time& time : media::Asset::probe(joined).pictureTimes()) {
        if (time.converted(30) != time) offGrid.push_back(time.seconds());
    }
    EXPECT_TRUE(offGrid.empty()) << ::testing::PrintToString(offGrid);
    EXPECT_EQ(test::decodeErrorsAtGuessedRate(joined).toStdString(), "");
}

// A pause or stop is heard of when the main thread gets to its press: frames grabbed after the press and handed
// over before the end was told are left out, and the movie ends at the press.
TEST(ScreenRecordingOutput, AnEndToldLateLeavesOutTheFramesAfterIt)
{
    WrittenPart part;
    const QSize size(320, 180);
    part.output.begin(size, 30, nullptr, 8);
    ASSERT_TRUE(part.output.waitUntilReady(warmUp));
    // Frames of the moment, however slowly this test runs: their notice has not passed when the end is told.
    const auto start = std::chrono::steady_clock::now().time_since_epoch() + std::chrono::seconds(60);
    const auto frame = [&](int i) { return start + std::chrono::nanoseconds(i * 1'000'000'000LL / 30); };
    for (int i = 0; i < 6; ++i) part.output.appendFrame(MediaFixture::picture(i, size), frame(i));
    part.output.endAt(frame(3) + std::chrono::milliseconds(1));
    part.output.end();
    ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
    EXPECT_EQ(part.output.framesWritten(), 3);
    const media::Asset asset = media::Asset::probe(part.path);
    EXPECT_NEAR(asset.videoTrack()->range.duration.seconds(), Time(3, 30).seconds(), 0.001);
    media::FrameSource source(asset);
    EXPECT_EQ(MediaFixture::indexOf(source.frame(Time(59, 1000)).image), 1);
    EXPECT_EQ(MediaFixture::indexOf(source.frame(Time(2, 30)).image), 2);
}

// A main thread held up past the pictures' notice has not told a pause or stop pressed before them yet: the
// pictures wait for the mark of the presses handled, and those after an end told with it are left out. A mark
// that never comes holds them only so long.
TEST(ScreenRecordingOutput, PicturesWaitForThePressesBeforeThemToBeHandledButNotForever)
{
    WrittenPart part;
    const QSize size(320, 180);
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false;
    std::optional<std::chrono::nanoseconds> mark;
    // The writer asks once pictures are due, and waits here until the main thread gets to the stop.
    part.output.followInput([&]() -> std::optional<std::chrono::nanoseconds> {
        std::unique_lock guard(lock);
        asked = true;
        changed.notify_all();
        changed.wait(guard, [&] { return mark.has_value(); });
        return mark;
    });
    part.output.begin(size, 30, nullptr, 40);
    ASSERT_TRUE(part.output.waitUntilReady(warmUp));
    const auto start = handASecondOfPictures(part, size, std::chrono::seconds(2));
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::minutes(1), [&] { return asked; })) << "the due pictures did not wait";
    }
    part.output.endAt(start + std::chrono::nanoseconds(10 * 1'000'000'000LL / 30) + std::chrono::milliseconds(1));
    {
        std::lock_guard guard(lock);
        mark = std::chrono::steady_clock::now().time_since_epoch();
    }
    changed.notify_all();
    part.output.end();
    ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
    EXPECT_EQ(part.output.framesWritten(), 10);

    WrittenPart unanswered;
    unanswered.output.followInput([] { return std::optional(std::chrono::nanoseconds(0)); });
    unanswered.output.begin(size, 30, nullptr, 40);
    ASSERT_TRUE(unanswered.output.waitUntilReady(warmUp));
    handASecondOfPictures(unanswered, size, std::chrono::seconds(2));
    EXPECT_TRUE(test::eventually([&] { return unanswered.output.framesWritten() == 29; }))
        << "all but the last, which waits for the next";
    unanswered.output.end();
}

// A process about to end ends every output: the pictures each holds back for presses not yet handled are in its
// file, and an owner ending its output at the same moment is no harm.
TEST(ScreenRecordingOutput, EndingEveryOutputWritesWhatEachHoldsBack)
{
    const QSize size(320, 180);
    std::list<WrittenPart> parts(2);
    for (WrittenPart& part : parts) {
        part.output.followInput([] { return std::optional(std::chrono::nanoseconds(0)); });
        part.output.begin(size, 30, nullptr, 40);
        ASSERT_TRUE(part.output.waitUntilReady(warmUp));
        handASecondOfPictures(part, size, std::chrono::seconds(0));
    }
    std::thread ending([] { ScreenRecordingOutput::endEvery(); });
    parts.front().output.end();
    ending.join();
    for (WrittenPart& part : parts) {
        ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
        EXPECT_EQ(part.output.framesWritten(), 30);
        EXPECT_EQ(test::decodeErrors(part.path).toStdString(), "");
        EXPECT_NEAR(media::Asset::probe(part.path).duration().seconds(), 1.0, 0.05);
    }
}

// The sound of a take goes on from part to part: each part's sound lies on the take's sound where the part
// begins, from its first picture to its end, whether a source is heard from the start, only later (silence up to
// its place) or not at all; what was heard after the end is left out, and the part's own file holds pictures only.
TEST(ScreenRecordingOutput, EachPartsSoundGoesOnTheTakesSoundFromItsFirstPictureToItsEnd)
{
    QTemporaryDir dir;
    const auto sound = std::make_shared<media::TakeSound>(dir.filePath(QStringLiteral("sound.mp4")),
                                                          std::vector<QString>{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    const QSize size(320, 180);
    std::vector<float> tenth(4800 * 2);
    for (size_t i = 0; i < tenth.size() / 2; ++i) tenth[2 * i] = tenth[2 * i + 1] = float(0.5 * std::sin(2 * M_PI * 500 * double(i) / 48000));
    for (int index = 0; index < 2; ++index) {
        WrittenPart part;
        part.output.begin(size, 30, sound, 5);
        ASSERT_TRUE(part.output.waitUntilReady(warmUp));
        const auto start = std::chrono::seconds(100 + 10 * index);
        const auto at = [&](double seconds) { return start + std::chrono::nanoseconds(qint64(seconds * 1e9)); };
        // Source A heard from before the first picture to after the end, B from half a second in, C never.
        for (int i = 0; i < 14; ++i) part.output.appendAudio(0, at(-0.2 + 0.1 * i), tenth);
        part.output.appendAudio(1, at(0.5), tenth);
        for (int i = 0; i < 30; ++i) part.output.appendFrame(MediaFixture::picture(i, size), at(i / 30.0));
        part.output.endAt(at(1.0));
        part.output.end();
        ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
        EXPECT_TRUE(media::Asset::probe(part.path).audioTracks().empty());
        EXPECT_EQ(sound->length(), (index + 1) * 48000);
    }
    sound->finish();

    const media::Asset asset = media::Asset::probe(sound->path());
    ASSERT_EQ(asset.audioTracks().size(), 4u);
    EXPECT_TRUE(asset.audioTracks()[0].mix);
    EXPECT_EQ(asset.duration(), Time(2, 1));
    using Samples = test::SoundTrackSamples;
    const std::vector<float> a = Samples::read(sound->path(), 1);
    ASSERT_GE(a.size(), size_t(2 * 48000));
    EXPECT_LT(Samples::longestDrop(std::vector<float>(a.begin(), a.begin() + 2 * 48000 - 1024), 0.05f).seconds, 0.002);
    const std::vector<float> b = Samples::read(sound->path(), 2);
    for (const auto& [from, heard] : {std::pair{0.2, false}, {0.52, true}, {0.8, false}, {1.52, true}, {1.8, false}}) {
        EXPECT_EQ(Samples::strength(b, 500, size_t(from * 48000), 2400) > 0.1, heard) << from << " s";
    }
    const std::vector<float> c = Samples::read(sound->path(), 3);
    EXPECT_LT(Samples::strength(c, 500, 0, c.size()), 0.001);
}

// A take's first part records before its sound sources have opened: the sound given once some of its pictures
// are written is placed against the first of them, silent before what it heard, and reaches the part's end. Given
// after the part ended, it is not taken.
TEST(ScreenRecordingOutput, SoundGivenAfterThePicturesBeganIsPlacedFromTheFirstPicture)
{
    QTemporaryDir dir;
    const auto sound = std::make_shared<media::TakeSound>(dir.filePath(QStringLiteral("sound.mp4")), std::vector<QString>{QStringLiteral("A")});
    const QSize size(320, 180);
    WrittenPart part;
    part.output.begin(size, 30, nullptr, 5);
    ASSERT_TRUE(part.output.waitUntilReady(warmUp));
    const auto start = std::chrono::seconds(100);
    const auto at = [&](double seconds) { return start + std::chrono::nanoseconds(qint64(seconds * 1e9)); };
    for (int i = 0; i < 15; ++i) part.output.appendFrame(MediaFixture::picture(i, size), at(i / 30.0));
    // Heard before the sound was given: nowhere to go.
    part.output.appendAudio(0, at(0.1), toneHundredth(0));
    part.output.hear(sound);
    for (int i = 0; i < 50; ++i) part.output.appendAudio(0, at(0.5 + 0.01 * i), toneHundredth(i));
    for (int i = 15; i < 30; ++i) part.output.appendFrame(MediaFixture::picture(i, size), at(i / 30.0));
    part.output.endAt(at(1.0));
    part.output.end();
    ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
    EXPECT_EQ(sound->length(), 48000);

    WrittenPart ended;
    ended.output.begin(size, 30, nullptr, 5);
    for (int i = 0; i < 3; ++i) ended.output.appendFrame(MediaFixture::picture(i, size), at(2 + i / 30.0));
    ended.output.end();
    ended.output.hear(sound);
    EXPECT_EQ(sound->length(), 48000) << "a part that ended takes no sound";
    sound->finish();

    using Samples = test::SoundTrackSamples;
    const std::vector<float> a = Samples::read(sound->path(), 0);
    ASSERT_GE(a.size(), size_t(48000));
    for (const auto& [from, heard] : {std::pair{0.05, false}, {0.3, false}, {0.6, true}, {0.9, true}}) {
        EXPECT_EQ(Samples::strength(a, 500, size_t(from * 48000), 2400) > 0.1, heard) << from << " s";
    }
}

// A busy machine tells a pause or stop late: pictures grabbed after the press were written before it was heard,
// and the movie runs on to them. The sound of those moments, which a lagging sound server hands over only after
// the end was told, goes with them: the take's sound runs to the movie's end without a silent tail.
TEST(ScreenRecordingOutput, PicturesWrittenPastALateEndKeepTheirSound)
{
    QTemporaryDir dir;
    const auto sound = std::make_shared<media::TakeSound>(dir.filePath(QStringLiteral("sound.mp4")), std::vector<QString>{QStringLiteral("A")});
    WrittenPart part;
    const QSize size(320, 180);
    part.output.begin(size, 30, sound, 40);
    ASSERT_TRUE(part.output.waitUntilReady(warmUp));
    const auto start = handASecondOfPictures(part, size, std::chrono::seconds(2));
    const auto at = [&](double seconds) { return start + std::chrono::nanoseconds(qint64(seconds * 1e9)); };
    // Long enough for the pictures' notice to pass, however long they then wait to be encoded.
    QThread::msleep(2 * int(ScreenRecordingOutput::endNotice.count()));
    part.output.endAt(at(20.5 / 30));
    for (int chunk = 0; chunk < 110; ++chunk) part.output.appendAudio(0, at(chunk / 100.0), toneHundredth(chunk));
    part.output.end();
    ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
    sound->finish();

    const double movie = media::Asset::probe(part.path).videoTrack()->range.duration.seconds();
    EXPECT_NEAR(double(sound->length()) / 48000, movie, 0.001);
    std::vector<float> heard = test::SoundTrackSamples::read(sound->path(), 0);
    heard.resize(std::min(heard.size(), size_t(sound->length()) * 2));
    // The encoder's last block fades out over its final samples.
    EXPECT_LT(test::SoundTrackSamples::longestDrop(std::vector<float>(heard.begin(), heard.end() - 2048), 0.05f).seconds, 0.002)
        << "of " << movie << " s";
}

// A sound server that a busy machine holds back hands over what it heard before the end long after the end was
// told, a little at a time: the part waits for all of it, however long that takes in all.
TEST(ScreenRecordingOutput, SoundHandedOverLateButOnIsWaitedForToTheEnd)
{
    QTemporaryDir dir;
    const auto sound = std::make_shared<media::TakeSound>(dir.filePath(QStringLiteral("sound.mp4")), std::vector<QString>{QStringLiteral("A")});
    WrittenPart part;
    const QSize size(320, 180);
    part.output.begin(size, 30, sound, 40);
    ASSERT_TRUE(part.output.waitUntilReady(warmUp));
    const auto start = handASecondOfPictures(part, size, std::chrono::seconds(1));
    part.output.endAt(start + std::chrono::seconds(1));
    // A hundredth of a second of sound every 20 ms: the last of it comes twice `audioWait` after the first.
    const int pieces = 100;
    const auto pause = 2 * ScreenRecordingOutput::audioWait / pieces;
    const auto hand = [&](int piece) { part.output.appendAudio(0, start + std::chrono::milliseconds(10 * piece), toneHundredth(piece)); };
    // The source was heard in the part before it ends: a source never heard has nothing to wait for.
    hand(0);
    std::thread server([&] {
        for (int piece = 1; piece < pieces; ++piece) {
            std::this_thread::sleep_for(pause);
            hand(piece);
        }
    });
    part.output.waitForSound();
    part.output.end();
    server.join();
    ASSERT_TRUE(part.failure.isEmpty()) << part.failure.toStdString();
    sound->finish();

    EXPECT_EQ(sound->length(), 48000);
    std::vector<float> heard = test::SoundTrackSamples::read(sound->path(), 0);
    heard.resize(std::min(heard.size(), size_t(sound->length()) * 2));
    EXPECT_LT(test::SoundTrackSamples::longestDrop(std::vector<float>(heard.begin(), heard.end() - 2048), 0.05f).seconds, 0.002);
}

} // namespace
} // namespace vesk
