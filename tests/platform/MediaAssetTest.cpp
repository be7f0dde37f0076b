#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/VideoWriter.h"
#include "support/ChildProcess.h"
#include "support/MediaFixture.h"

#include <QColor>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

using test::MediaFixture;

class MediaAsset : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(MediaAsset, DurationIsTheEndOfTheLatestTrackWithEditLists)
{
    struct Case {
        const char* name;
        std::vector<MediaFixture::Tone> tones;
        double duration;
    };
    const Case cases[] = {
        {"silent.mp4", {}, 1.0},
        {"short-sound.mp4", {{0, 0.5, 440}}, 1.0},
        // Sound that starts late is placed by an edit list; the file lasts as long as its latest track.
        {"late-sound.mp4", {{0.5, 1.5, 440}}, 2.0},
        {"long-sound.mp4", {{0, 1.25, 440}, {0, 0.25, 660}}, 1.25},
    };
    for (const Case& c : cases) {
        MediaFixture fixture;
        fixture.tones = c.tones;
        const Asset asset = Asset::probe(fixture.write(path(c.name)));
        // The video track ends exactly at its 30th frame; sound ends within one AAC frame of its tone.
        EXPECT_EQ(asset.videoTrack()->range, (TimeRange{Time::zero(), Time(1, 1)})) << c.name;
        EXPECT_NEAR(asset.duration().seconds(), c.duration, c.tones.empty() ? 0 : 1100.0 / 48000) << c.name;
        EXPECT_EQ(asset.audioTracks().size(), c.tones.size()) << c.name;
        EXPECT_EQ(asset.videoTrack()->naturalSize, QSize(160, 96));
        EXPECT_DOUBLE_EQ(asset.videoTrack()->nominalFrameRate, 30);
    }
    // A late track starts where its edit list puts it, not at zero.
    const auto late = Asset::probe(path("late-sound.mp4")).audioTracks().front().range;
    EXPECT_NEAR(late.start.seconds(), 0.5, 1100.0 / 48000);
}

TEST_F(MediaAsset, SoundEndsWithTheMovieWhenTheWriterIsGivenTheEnd)
{
    VideoWriter::Settings settings;
    settings.size = QSize(64, 64);
    settings.audioTracks = 1;
    {
        VideoWriter writer(path("ends.mp4"), settings);
        for (int i = 0; i < 30; ++i) writer.addFrame(MediaFixture::picture(i, settings.size), Time(i, 30));
        const std::vector<float> sound(2 * 48000 * 2, 0.25f); // two seconds
        writer.addAudio(0, Time::zero(), sound);
        writer.finish(Time(1, 1));
    }
    const Asset asset = Asset::probe(path("ends.mp4"));
    EXPECT_EQ(asset.duration(), Time(1, 1));
    EXPECT_EQ(asset.audioTracks().front().range.end(), Time(1, 1));
}

TEST_F(MediaAsset, SoundOnlyFilesHaveNoVideoTrackAndUnreadableFilesThrow)
{
    MediaFixture fixture;
    fixture.size = QSize();
    fixture.tones = {{0, 0.5, 440}};
    const Asset asset = Asset::probe(fixture.write(path("sound.mp4")));
    EXPECT_FALSE(asset.videoTrack());
    EXPECT_NEAR(asset.duration().seconds(), 0.5, 1100.0 / 48000);
    try {
        FrameSource source(asset);
        FAIL() << "a sound-only file gave frames";
    } catch (const PlatformError& error) {
        EXPECT_STREQ(error.what(), "This file has no video track.");
    }

    QFile garbage(path("garbage.mp4"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    EXPECT_THROW(Asset::probe(garbage.fileName()), PlatformError);
    EXPECT_THROW(Asset::probe(path("missing.mp4")), PlatformError);
}

// Only a regular file is read, opened without blocking: a pipe named as a recording must not hang its reader
// (and with it the quit). A video larger than any Vesk records or exports is refused from its header.
TEST_F(MediaAsset, OnlyRegularFilesOfARecordableSizeAreOpened)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.mp4")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.mp4")));
    MediaFixture large;
    large.size = QSize(8200, 4400);
    large.frames = 1;
    large.write(path("large.mp4"));
    const struct {
        const char* name;
        QString sentence;
    } cases[] = {
        {"pipe.mp4", QStringLiteral("Could not open the video %1: it is not a regular file.").arg(path("pipe.mp4"))},
        {"folder.mp4", QStringLiteral("Could not open the video %1: it is not a regular file.").arg(path("folder.mp4"))},
        {"large.mp4", QStringLiteral("This video is too large to open: 8200 × 4400 pixels. Vesk opens videos of up to 35 "
                                     "megapixels (8192 × 4352), the largest it records and exports.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Asset::probe(path(c.name));
            ADD_FAILURE() << "opened";
        } catch (const PlatformError& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), c.sentence);
        }
    }
    struct stat pipe {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("pipe.mp4")).constData(), &pipe), 0);
    EXPECT_TRUE(S_ISFIFO(pipe.st_mode)) << "the pipe was left as it was";

    // A link to a regular recording is read like the recording.
    MediaFixture fixture;
    ASSERT_TRUE(QFile::link(fixture.write(path("clip.mp4")), path("link.mp4")));
    EXPECT_EQ(Asset::probe(path("link.mp4")).uprightSize(), fixture.size);
}

TEST_F(MediaAsset, FramesAtExactTimesInAnyOrder)
{
    MediaFixture fixture;
    fixture.frames = 150; // five seconds: several keyframes apart
    const Asset asset = Asset::probe(fixture.write(path("count.mp4")));
    struct Case {
        Time time;
        int index;
    };
    // Backwards, forwards within a group of pictures, and across keyframes; back and forth inside the
    // frames decoded so far, as scrubbing does.
    const Case cases[] = {
        {Time(1, 30), 1},          {Time(0, 1), 0},
        {Time(149, 30), 149},      {Time(2, 1) - Time(1, 60000), 59},
        {Time(2, 1), 60},          {Time(61, 30) + Time(1, 60), 61},
        {Time(-1, 1), 0},          {Time(10, 1), 149},
        {Time(100, 30), 100},      {Time(99, 30), 99},
        {Time(80, 30), 80},        {Time(96, 30) - Time(1, 60000), 95},
        {Time(101, 30), 101},      {Time(60, 30), 60},
        {Time(119, 30), 119},      {Time(61, 30), 61},
    };
    // Keeping no decoded frames, a few (the oldest are dropped), and whole groups of pictures.
    const QSize size = fixture.size;
    const size_t frameBytes = size_t(size.width()) * size_t(size.height()) * 3 / 2;
    for (const size_t kept : {size_t(0), frameBytes * 5, frameBytes * 200}) {
        FrameSource source(asset);
        source.setKeptBytes(kept);
        for (const Case& c : cases) {
            const FrameSource::Frame frame = source.frame(c.time);
            EXPECT_EQ(MediaFixture::indexOf(frame.image), c.index) << c.time.seconds() << " keeping " << kept;
            EXPECT_EQ(frame.time, Time(c.index, 30)) << c.time.seconds() << " keeping " << kept;
            // Opaque pictures, as drawing over them and encoding them again expect.
            EXPECT_EQ(frame.image.format(), QImage::Format_RGB32);
            const auto* row = reinterpret_cast<const QRgb*>(frame.image.constScanLine(size.height() / 2));
            EXPECT_EQ(qAlpha(row[size.width() / 2]), 255);
        }
    }
    // Many frames at once come back in the order asked for.
    FrameSource source(asset);
    const auto strip = source.frames({Time(140, 30), Time(5, 30), Time(75, 30)});
    ASSERT_EQ(strip.size(), 3u);
    EXPECT_EQ(MediaFixture::indexOf(strip[0].image), 140);
    EXPECT_EQ(MediaFixture::indexOf(strip[1].image), 5);
    EXPECT_EQ(MediaFixture::indexOf(strip[2].image), 75);
}

TEST_F(MediaAsset, FramesStopWhenCancelled)
{
    MediaFixture fixture;
    fixture.frames = 60;
    FrameSource source(Asset::probe(fixture.write(path("cancel.mp4"))));
    struct Stop {};
    int packets = 0;
    EXPECT_THROW(source.frame(Time(59, 30), [&] {
        if (++packets == 5) throw Stop{};
    }),
                 Stop);
    EXPECT_EQ(MediaFixture::indexOf(source.frame(Time(3, 30)).image), 3); // still usable afterwards
}

TEST_F(MediaAsset, KeptFramesAnswerScrubbingAroundThePlayheadWithoutDecoding)
{
    MediaFixture fixture;
    fixture.frames = 150; // keyframes at frames 0, 60 and 120
    const Asset asset = Asset::probe(fixture.write(path("scrub.mp4")));
    int packets = 0;
    const auto count = [&] { ++packets; };
    // The packets read to give frame `index`, and whether it came out right.
    const auto read = [&](FrameSource& source, int index, QSize size) {
        packets = 0;
        const FrameSource::Frame frame = source.frame(Time(index, 30), count);
        EXPECT_EQ(MediaFixture::indexOf(frame.image), index);
        EXPECT_EQ(frame.time, Time(index, 30));
        EXPECT_EQ(frame.image.size(), size);
        return packets;
    };

    // Whole, and smaller than decoded: kept as smaller copies.
    for (const QSize size : {fixture.size, fixture.size / 2}) {
        SCOPED_TRACE(size.width());
        FrameSource source(asset);
        source.setMaximumSize(size);
        source.setKeptBytes(size_t(1) << 30);
        read(source, 100, size);
        source.keepAround(Time(100, 30));
        // Its group of pictures and the one before, in any order and back across the keyframe between them.
        for (const int index : {119, 100, 61, 60, 59, 30, 0, 75}) EXPECT_EQ(read(source, index, size), 0) << index;
        // The group after it is decoded.
        EXPECT_GT(read(source, 130, size), 0);
        // Nothing more to keep: a second call reads nothing.
        read(source, 100, size);
        packets = 0;
        source.keepAround(Time(100, 30), count);
        EXPECT_EQ(packets, 0);
    }

    // Within a budget of 20 frames, the frames nearest the playhead stay.
    FrameSource source(asset);
    source.setKeptBytes(size_t(1) << 30);
    read(source, 0, fixture.size);
    const size_t frameBytes = source.keptBytes();
    ASSERT_GT(frameBytes, 0u);
    source.setKeptBytes(20 * frameBytes);
    read(source, 65, fixture.size);
    source.keepAround(Time(65, 30));
    EXPECT_LE(source.keptBytes(), 20 * frameBytes);
    for (const int index : {57, 60, 65, 73}) EXPECT_EQ(read(source, index, fixture.size), 0) << index;
    EXPECT_GT(read(source, 40, fixture.size), 0);
    EXPECT_LE(source.keptBytes(), 20 * frameBytes);

    // Keeping none lets them go.
    source.setKeptBytes(0);
    EXPECT_EQ(source.keptBytes(), 0u);
    EXPECT_GT(read(source, 39, fixture.size), 0);
}

TEST_F(MediaAsset, FramesAreScaledAndTurnedUpright)
{
    MediaFixture fixture;
    fixture.size = QSize(320, 192);
    fixture.rotation = 90;
    fixture.frames = 3;
    const Asset asset = Asset::probe(fixture.write(path("turned.mp4")));
    EXPECT_EQ(asset.videoTrack()->naturalSize, QSize(320, 192));
    EXPECT_EQ(asset.uprightSize(), QSize(192, 320));
    FrameSource source(asset, QSize(96, 96));
    const QImage image = source.frame(Time::zero()).image;
    ASSERT_EQ(image.size(), QSize(57, 96)); // fits the box, keeps the upright proportions
    EXPECT_EQ(source.outputSize(), image.size());
    // The red mark stored at the top left is at the top right once turned a quarter clockwise.
    const QColor topRight = image.pixelColor(image.width() - 4, 4);
    const QColor topLeft = image.pixelColor(4, 4);
    EXPECT_GT(topRight.red(), 200);
    EXPECT_LT(topRight.green(), 60);
    EXPECT_LT(topLeft.red(), 150);
}

TEST_F(MediaAsset, FilledFramesShowTheMiddleInTheFilledProportions)
{
    // Stored with red and blue ends along the longer side and green between them: cut off, only green shows.
    for (const int rotation : {0, 90}) {
        const QSize stored = rotation ? QSize(180, 320) : QSize(320, 180);
        QImage picture(stored, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QPainter painter(&picture);
        const QRect end = rotation ? QRect(0, 0, 180, 70) : QRect(0, 0, 70, 180);
        painter.fillRect(end, Qt::red);
        painter.fillRect(end.translated(rotation ? QPoint(0, 250) : QPoint(250, 0)), Qt::blue);
        painter.end();
        VideoWriter::Settings settings;
        settings.size = stored;
        settings.rotation = rotation;
        settings.preset = QStringLiteral("ultrafast");
        const QString movie = path(rotation ? "filled-turned.mp4" : "filled.mp4");
        {
            VideoWriter writer(movie, settings);
            writer.addFrame(picture, Time::zero());
            writer.finish(Time(1, 30));
        }
        FrameSource source(Asset::probe(movie), QSize(40, 40));
        source.setFilledSize(QSize(90, 90));
        const QImage image = source.frame(Time::zero()).image;
        ASSERT_EQ(image.size(), QSize(90, 90)) << rotation;
        EXPECT_EQ(source.outputSize(), image.size());
        for (const QPoint point : {QPoint(0, 0), QPoint(89, 0), QPoint(0, 89), QPoint(89, 89), QPoint(45, 45)}) {
            const QColor colour = image.pixelColor(point);
            EXPECT_GT(colour.green(), 200) << rotation << " " << point.x() << "," << point.y();
            EXPECT_LT(std::max(colour.red(), colour.blue()), 60) << rotation << " " << point.x() << "," << point.y();
        }
        // Back to fitting inside a box: the whole picture again, its ends included.
        source.setMaximumSize(QSize(160, 160));
        const QImage whole = source.frame(Time::zero()).image;
        EXPECT_EQ(whole.size(), QSize(160, 90));
        const QColor edge = whole.pixelColor(2, 45);
        EXPECT_GT(std::max(edge.red(), edge.blue()), 200) << rotation;
    }
}

TEST_F(MediaAsset, OddSizesArePaddedToEvenByRepeatingTheEdge)
{
    MediaFixture fixture;
    fixture.size = QSize(161, 97);
    fixture.frames = 2;
    const Asset asset = Asset::probe(fixture.write(path("odd.mp4")));
    EXPECT_EQ(asset.videoTrack()->naturalSize, QSize(162, 98));
    const QImage image = FrameSource(asset).frame(Time::zero()).image;
    // The last row repeats the bottom blocks rather than adding a black line.
    EXPECT_EQ(MediaFixture::indexOf(image.copy(0, 0, 161, 97)), 0);
    EXPECT_LT(qGray(image.pixel(80, 97)), 40);
    EXPECT_GT(image.pixelColor(0, 0).red(), 200);
}

TEST_F(MediaAsset, BrandColoursSurviveTheRoundTripWithinFourLevels)
{
    const QColor colours[] = {QColor(122, 240, 189), QColor(14, 22, 26), QColor(31, 48, 48), QColor(255, 0, 0),
                              QColor(0, 0, 255), QColor(255, 255, 255), QColor(0, 0, 0), QColor(128, 128, 128)};
    QImage picture(256, 128, QImage::Format_RGB32);
    for (int i = 0; i < 8; ++i) {
        for (int y = (i / 4) * 64; y < (i / 4 + 1) * 64; ++y) {
            for (int x = (i % 4) * 64; x < (i % 4 + 1) * 64; ++x) picture.setPixelColor(x, y, colours[i]);
        }
    }
    VideoWriter::Settings settings;
    settings.size = picture.size();
    settings.crf = 10;
    {
        VideoWriter writer(path("colours.mp4"), settings);
        writer.addFrame(picture, Time::zero());
        writer.finish();
    }
    const QImage read = FrameSource(Asset::probe(path("colours.mp4"))).frame(Time::zero()).image;
    for (int i = 0; i < 8; ++i) {
        const QColor got = read.pixelColor((i % 4) * 64 + 32, (i / 4) * 64 + 32);
        EXPECT_NEAR(got.red(), colours[i].red(), 4) << i;
        EXPECT_NEAR(got.green(), colours[i].green(), 4) << i;
        EXPECT_NEAR(got.blue(), colours[i].blue(), 4) << i;
    }
}

TEST_F(MediaAsset, DecodedFrameDrawnOverInPartKeepsEveryOtherPixelExactly)
{
    // A busy picture, so that any pixel converted on its way would show.
    QImage picture(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(x * 4, y * 5, (x * y) % 256));
    }
    VideoWriter::Settings settings;
    settings.size = picture.size();
    settings.preset = QStringLiteral("ultrafast");
    {
        VideoWriter writer(path("busy.mp4"), settings);
        writer.addFrame(picture, Time::zero());
        writer.finish();
    }
    FrameSource source(Asset::probe(path("busy.mp4")));
    const std::shared_ptr<const AVFrame> stored = source.decoded(Time::zero());
    const QImage before = source.frame(Time::zero()).image;

    settings.crf = 0; // lossless: what is read back is what was handed over
    {
        VideoWriter writer(path("drawn.mp4"), settings);
        ASSERT_TRUE(writer.takesAsItIs(stored.get()));
        // The area is larger than the drawing; the drawing covers whole 2 × 2 colour blocks.
        writer.addFrame(writer.convert(stored.get(), QRect(7, 9, 21, 13),
                                       [](QPainter& painter) { painter.fillRect(QRect(10, 12, 8, 6), Qt::red); }),
                        Time::zero());
        writer.finish();
    }
    settings.size = QSize(32, 48);
    EXPECT_FALSE(VideoWriter(path("other.mp4"), settings).takesAsItIs(stored.get()));

    const QImage after = FrameSource(Asset::probe(path("drawn.mp4"))).frame(Time::zero()).image;
    int kept = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (QRect(10, 12, 8, 6).contains(x, y)) {
                // Red, its colour a little mixed at the edges as 4:2:0 colour is.
                EXPECT_GT(qRed(after.pixel(x, y)), 200) << x << "," << y;
                EXPECT_LT(qGreen(after.pixel(x, y)), 40) << x << "," << y;
            } else {
                kept += after.pixel(x, y) == before.pixel(x, y) ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(kept, 64 * 48 - 8 * 6);
}

// The kind of each picture of the movie's video ("I", "P" or "B") in order, as ffprobe reads them.
QStringList pictureTypes(const QString& movie)
{
    QProcess ffprobe;
    vesk::test::startWithTest(ffprobe, QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-show_entries"), QStringLiteral("frame=pict_type"),
                                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), movie});
    ffprobe.waitForFinished(60000);
    // A picture with side data has more fields after its kind; side data may stand on a line of its own.
    QStringList types;
    for (const QString& line : QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const QString type = line.section(QLatin1Char(','), 0, 0).trimmed();
        if (!type.isEmpty()) types.append(type);
    }
    return types;
}

TEST_F(MediaAsset, AMovieForSharingTakesX264sBFramesAndKeyframesAndKeepsEveryPictureAtItsTime)
{
    const int frames = 150;
    for (const bool sharing : {false, true}) {
        SCOPED_TRACE(sharing);
        VideoWriter::Settings settings;
        settings.size = QSize(320, 192);
        settings.forSharing = sharing;
        const QString movie = path(sharing ? "shared.mp4" : "recorded.mp4");
        {
            VideoWriter writer(movie, settings);
            for (int i = 0; i < frames; ++i) writer.addFrame(MediaFixture::picture(i, settings.size), Time(i, 30));
            writer.finish(Time(frames, 30));
        }
        const QStringList types = pictureTypes(movie);
        ASSERT_EQ(types.size(), frames);
        // A recording is cut and read again: no B-frames, a keyframe every 2 s; a shared movie is watched.
        EXPECT_EQ(types.contains(QStringLiteral("B")), sharing);
        EXPECT_EQ(types.count(QStringLiteral("I")), sharing ? 1 : 3);

        const Asset asset = Asset::probe(movie);
        EXPECT_EQ(asset.videoTrack()->range, (TimeRange{Time::zero(), Time(frames, 30)}));
        FrameSource source(asset);
        for (const int i : {0, 1, 2, 3, 74, 75, 148, 149}) {
            const FrameSource::Frame frame = source.frame(Time(i, 30));
            EXPECT_EQ(MediaFixture::indexOf(frame.image), i);
            EXPECT_EQ(frame.time, Time(i, 30));
        }
    }
}

TEST_F(MediaAsset, WarmUpPicturesNeverReachTheFile)
{
    VideoWriter::Settings settings;
    settings.size = QSize(320, 192);
    settings.preset = QStringLiteral("ultrafast");
    const int frames = 12;
    // Told to stop after so many askings: never; at once; once all are made and two of them sent (a part that
    // begins meanwhile).
    for (const int askings : {100, 0, 10}) {
        SCOPED_TRACE(askings);
        const QString file = path(QByteArray("warm-" + QByteArray::number(askings) + ".mp4").constData());
        {
            VideoWriter writer(file, settings);
            // More than the encoder keeps back, so some of them come out only while real pictures go in.
            int asked = 0;
            writer.warmUp(8, [&asked, askings] { return asked++ >= askings; });
            for (int i = 0; i < frames; ++i) writer.addFrame(MediaFixture::picture(i, settings.size), Time(i, 30));
            writer.finish(Time(frames, 30));
        }
        const Asset asset = Asset::probe(file);
        EXPECT_EQ(asset.videoTrack()->range, (TimeRange{Time::zero(), Time(frames, 30)}));
        FrameSource source(asset);
        for (int i = 0; i < frames; ++i) {
            const FrameSource::Frame frame = source.frame(Time(i, 30));
            EXPECT_EQ(MediaFixture::indexOf(frame.image), i);
            EXPECT_EQ(frame.time, Time(i, 30));
        }
    }
}

TEST_F(MediaAsset, WriterLeavesOnlyTheFinishedFile)
{
    VideoWriter::Settings settings;
    settings.size = QSize(64, 64);
    {
        VideoWriter abandoned(path("abandoned.mp4"), settings);
        abandoned.addFrame(MediaFixture::picture(0, settings.size), Time::zero());
    }
    MediaFixture fixture;
    fixture.write(path("kept.mp4"));
    settings.container = VideoWriter::Container::QuickTime;
    {
        VideoWriter camera(path("camera.mov"), settings);
        camera.addFrame(MediaFixture::picture(7, settings.size), Time::zero());
        camera.finish(Time(1, 30));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              (QStringList{QStringLiteral("camera.mov"), QStringLiteral("kept.mp4")}));
    EXPECT_EQ(QFile::permissions(path("kept.mp4")) & QFileDevice::ReadOther, 0);
    const Asset camera = Asset::probe(path("camera.mov"));
    EXPECT_EQ(camera.duration(), Time(1, 30));
    EXPECT_EQ(MediaFixture::indexOf(FrameSource(camera).frame(Time::zero()).image), 7);
}

} // namespace
} // namespace vesk::media
