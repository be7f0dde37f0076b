// The picture-in-picture of a part: alignment, frame rate, the drawing, and the export from generated files.
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/VideoWriter.h"
#include "recording/capture/CameraMovieExport.h"
#include "recording/capture/CameraOverlayRenderer.h"
#include "support/ChildProcess.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace vesk;
using media::Time;

namespace camera_export_test {

constexpr qint64 hostSecond = 1'000'000'000;

// A movie of one colour (or a picture made per frame) with optional sine tracks over given stretches.
QString writeMovie(const QString& path, QSize size, double seconds, QColor colour, media::VideoWriter::Container container,
                   std::vector<std::pair<double, double>> sounds = {}, int rotation = 0)
{
    media::VideoWriter::Settings settings;
    settings.size = size;
    settings.rotation = rotation;
    settings.container = container;
    settings.preset = QStringLiteral("ultrafast");
    settings.audioTracks = int(sounds.size());
    settings.fastStart = false;
    media::VideoWriter writer(path, settings);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    // 30 pictures a second: 1.0 s makes 30, at 0/30 to 29/30, and finish() below ends the last at
    // 1.0 s.
    const int frames = int(std::lround(seconds * 30));
    for (size_t track = 0; track < sounds.size(); ++track) {
        const auto [start, end] = sounds[track];
        // Interleaved stereo at 48 kHz: a stretch from 0.2 to 0.6 s is 19,200 sample pairs, 38,400
        // floats.
        std::vector<float> samples(size_t(std::lround((end - start) * 48000)) * 2);
        // Both channels get the same tone, 0.05 radians a sample or about 382 Hz, with an
        // amplitude of 0.3 that stays clear of clipping.
        for (size_t i = 0; i < samples.size() / 2; ++i) samples[2 * i] = samples[2 * i + 1] = float(0.3 * std::sin(i * 0.05));
        writer.addAudio(int(track), Time::fromSeconds(start, 48000), samples);
    }
    for (int i = 0; i < frames; ++i) writer.addFrame(picture, Time(i, 30));
    writer.finish(Time::fromSeconds(seconds, 30));
    return path;
}

QColor pixelAt(const QString& movie, double seconds, QPointF point)
{
    media::FrameSource frames(media::Asset::probe(movie));
    return frames.frame(Time::fromSeconds(seconds, 600)).image.pixelColor(point.toPoint());
}

// The packets of a file's `index`th sound track as ffprobe reads them: time and a hash of the data of each.
QStringList soundPackets(const QString& movie, int index)
{
    QProcess ffprobe;
    // The "a:" selector counts sound streams alone, so index 1 is the second sound track whatever
    // the video's place. With csv=p=0 each packet is one line without a section name.
    vesk::test::startWithTest(ffprobe, QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("a:%1").arg(index), QStringLiteral("-show_data_hash"),
                                              QStringLiteral("MD5"), QStringLiteral("-show_entries"),
                                              QStringLiteral("packet=pts_time,data_hash"), QStringLiteral("-of"),
                                              QStringLiteral("csv=p=0"), movie});
    // A missing ffprobe, an error or a time-out gives an empty or short list rather than a
    // failure, so callers must check the length before they compare two lists.
    ffprobe.waitForFinished(30000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Encoding shifts colours, so each channel may differ by up to 39. The colours tested are far
// apart: red and blue differ by 255 in two channels.
bool near(QColor colour, QColor expected)
{
    return std::abs(colour.red() - expected.red()) < 40 && std::abs(colour.green() - expected.green()) < 40
           && std::abs(colour.blue() - expected.blue()) < 40;
}

} // namespace camera_export_test

using namespace camera_export_test;

// The offset is the camera's start minus the screen's. A positive one becomes the lead, a negative
// one the skip into the clip, and the overlap is the shorter of what remains of each: for 60, 61
// and −0.5 that is min(60, 61 − 0.5) = 60.
TEST(CameraMovieExport, AlignsTheCameraClipOnTheScreenTimeline)
{
    struct Case {
        double screen, camera, offset;
        std::optional<std::array<double, 3>> expected; // lead, skip, overlap
    };
    // The last two give no alignment: the camera starts 10 s after the screen's end, or ends at
    // the very moment the screen begins, so merely touching is no overlap.
    for (const Case& c : {
             Case{60, 60, 0.25, std::array<double, 3>{0.25, 0, 59.75}},
             Case{60, 61, -0.5, std::array<double, 3>{0, 0.5, 60}},
             Case{60, 30, 5, std::array<double, 3>{5, 0, 30}},
             Case{60, 10, 70, std::nullopt},
             Case{60, 10, -10, std::nullopt},
         }) {
        const auto alignment = CameraMovieExport::align(Time::fromSeconds(c.screen, 600), Time::fromSeconds(c.camera, 600),
                                                        Time::fromSeconds(c.offset, 600));
        ASSERT_EQ(alignment.has_value(), c.expected.has_value()) << c.offset;
        if (!alignment) continue;
        EXPECT_DOUBLE_EQ(alignment->lead.seconds(), (*c.expected)[0]);
        EXPECT_DOUBLE_EQ(alignment->skip.seconds(), (*c.expected)[1]);
        EXPECT_DOUBLE_EQ(alignment->overlap.seconds(), (*c.expected)[2]);
    }
}

TEST(CameraMovieExport, FrameRateIsRoundedAndKeptBetween15And60)
{
    // 120 and 10 are pulled to the nearest limit, 60 and 15. Zero, negative, NaN and infinite
    // rates are not usable and give 30, so infinity does not become 60 nor zero 15.
    const std::vector<std::pair<double, int>> table{{29.97, 30}, {120, 60}, {10, 15}, {14.5, 15}, {59.94, 60},
                                                    {0, 30},     {-5, 30},  {NAN, 30}, {INFINITY, 30}};
    for (const auto& [nominal, fps] : table) EXPECT_EQ(CameraMovieExport::frameDuration(nominal), Time(1, fps)) << nominal;
}

// Screen pictures keep their times; camera pictures start on the nearest sixtieth of a second, or with a screen
// picture that follows within one; the camera's start and end get pictures; the last picture lasts a sixtieth.
TEST(CameraMovieExport, EachPictureKeepsTheTimeItWasTaken)
{
    // 60,000 units a second hold both thirtieths (2,000 units) and thousandths (60 units) without
    // rounding.
    const auto times = [](std::initializer_list<double> seconds) {
        std::vector<Time> list;
        for (const double s : seconds) list.push_back(Time::fromSeconds(s, 60000));
        return list;
    };
    const std::vector<Time> screen = times({0, 1.0 / 30, 2.0 / 30, 0.5, 0.9});
    struct Case {
        const char* name;
        double cameraDuration, offset;
        std::vector<Time> camera;
        std::vector<Time> expected;
        // Output times and the clip time of the camera picture shown there (negative: none).
        std::vector<std::pair<double, double>> shown;
    };
    // In the first case the offset of −0.1 skips 0.1 s, so a clip time t is shown at t − 0.1. 0.30
    // lands on 12/60; 0.12 gives 0.02 s, nearest to 1/60, but joins the screen picture at 2/60;
    // 0.587 likewise goes from 29/60 to 30/60. 1.195 rounds to 66/60, the end of the 1.1 s screen,
    // and is dropped. In the second the camera ends at 0.9 − 0.1 = 0.8 s, hence 48/60; in the
    // third it starts at 0.25 s, 15/60.
    for (const Case& c : {
             Case{"camera to the end", 2, -0.1, times({0.05, 0.12, 0.30, 0.587, 0.75, 1.17, 1.195}),
                  {Time(0, 1), Time(2, 60), Time(4, 60), Time(12, 60), Time(30, 60), Time(39, 60), Time(54, 60), Time(64, 60)},
                  {{0, 0.1}, {1.0 / 30, 0.12}, {0.25, 0.3}, {0.5, 0.587}, {1.09, 1.17}}},
             Case{"camera ends first", 0.9, -0.1, times({0.12, 0.30, 0.587, 0.75}),
                  {Time(0, 1), Time(2, 60), Time(4, 60), Time(12, 60), Time(30, 60), Time(39, 60), Time(48, 60), Time(54, 60)},
                  {{0.7, 0.75}, {0.8, -1}, {1.0, -1}}},
             Case{"camera starts later", 2, 0.25, times({0, 0.1}),
                  {Time(0, 1), Time(2, 60), Time(4, 60), Time(15, 60), Time(21, 60), Time(30, 60), Time(54, 60)},
                  {{0.1, -1}, {0.25, 0}, {0.36, 0.1}}},
         }) {
        const media::TimeRange screenRange{Time::zero(), Time(11, 10)};
        const media::TimeRange cameraRange{Time::zero(), Time::fromSeconds(c.cameraDuration, 60000)};
        const auto alignment = CameraMovieExport::align(screenRange.duration, cameraRange.duration, Time::fromSeconds(c.offset, 60000));
        ASSERT_TRUE(alignment) << c.name;
        const CameraMovieExport::Schedule schedule = CameraMovieExport::schedule(screen, screenRange, c.camera, cameraRange, *alignment);
        EXPECT_EQ(schedule.times, c.expected) << c.name;
        for (const auto& [at, picture] : c.shown) {
            // Takes an output time and gives a time in the clip; there is none before the camera's
            // start or from its end on, as at 0.8 s in the second case.
            const std::optional<Time> found = schedule.cameraPicture(Time::fromSeconds(at, 60000));
            if (picture < 0) {
                EXPECT_FALSE(found) << c.name << " at " << at;
            } else {
                ASSERT_TRUE(found) << c.name << " at " << at;
                EXPECT_NEAR(found->seconds(), picture, 1e-9) << c.name << " at " << at;
            }
        }
    }
}

TEST(CameraOverlayRenderer, DrawsTheCameraInItsShapeWithAWhiteOutlineMirroredWhenAsked)
{
    // Large enough for an outline two pixels wide.
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::blue);
    // Left half red, right half green: one picture to scale, one of the square's own size to draw as it is.
    const auto halves = [](QSize size) {
        QImage camera(size, QImage::Format_RGB32);
        camera.fill(Qt::red);
        for (int y = 0; y < size.height(); ++y) {
            for (int x = size.width() / 2; x < size.width(); ++x) camera.setPixelColor(x, y, Qt::green);
        }
        return camera;
    };
    const QImage camera = halves(QSize(64, 48));
    const QSize squareSize = CameraOverlayRenderer(screen.size(), CameraOverlayOptions{}).cameraSize();
    // 0.26 of the height 1080 is 280.8, rounded to 281. The loop's options must give this same
    // size, or the second picture would be scaled too and the unscaled drawing left untested.
    ASSERT_EQ(squareSize, QSize(281, 281));
    for (const QImage& picture : {camera, halves(squareSize)}) {
        for (const CameraShape shape : cameraShapes) {
            for (const bool mirrored : {false, true}) {
                const CameraOverlayOptions options{CameraPosition::bottomRight, shape, 0.26, mirrored};
                const QImage drawn = CameraOverlayRenderer::compose(screen, picture, options);
                const QRectF square = options.topLeftRect(screen.size());
                const QPointF centre = square.center();
                // A quarter of the side either way from the centre lies well inside both shapes
                // and clear of the line between the halves, so the colours must be exact.
                const QColor left = drawn.pixelColor(QPointF(centre.x() - square.width() / 4, centre.y()).toPoint());
                const QColor right = drawn.pixelColor(QPointF(centre.x() + square.width() / 4, centre.y()).toPoint());
                EXPECT_EQ(left, mirrored ? QColor(Qt::green) : QColor(Qt::red));
                EXPECT_EQ(right, mirrored ? QColor(Qt::red) : QColor(Qt::green));
                // The outline lies just outside the shape's edge; beyond it the screen.
                EXPECT_EQ(drawn.pixelColor(int(std::floor(square.left())) - 1, int(centre.y())), QColor(Qt::white));
                // The square's left edge is at 1601.2, so the line above reads column 1600, in the
                // outline, and this one column 1596, past its two pixels.
                EXPECT_EQ(drawn.pixelColor(int(square.left()) - 5, int(centre.y())), QColor(Qt::blue));
                EXPECT_EQ(drawn.pixelColor(10, 10), QColor(Qt::blue));
                // The square's corners lie outside both shapes: the screen shows there, not the camera.
                const QRect inner = square.toAlignedRect().adjusted(3, 3, -3, -3);
                for (const QPoint corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()}) {
                    EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::blue)) << int(shape) << " " << corner.x() << "," << corner.y();
                }
            }
        }
    }
    // No camera picture, or a square under a pixel: the screen as it was.
    EXPECT_EQ(CameraOverlayRenderer::compose(screen, QImage(), CameraOverlayOptions{}), screen);
    // 0.26 of one pixel rounds to a side of 0, so nothing is drawn.
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::blue);
    EXPECT_EQ(CameraOverlayRenderer::compose(tiny, camera, CameraOverlayOptions{}), tiny);
}

// Makes the two input movies anew for each test, one second long each, and builds requests from
// them. The folder must be declared first, since the initializers of the movies write into it.
// Tests may replace a member before calling request(), which reads them at that moment.
class CameraMovieExportFiles : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // The screen is blue and the camera red, so one pixel tells them apart. The second sound track
    // runs from 0.2 to 0.6 s so that a late start can be checked.
    QString screen = writeMovie(folder.filePath(QStringLiteral("part-1.mp4")), QSize(320, 180), 1.0, Qt::blue,
                                media::VideoWriter::Container::Mp4, {{0, 1}, {0.2, 0.6}});
    QString camera = writeMovie(folder.filePath(QStringLiteral("Vesk-camera-1.mov")), QSize(128, 96), 1.0, Qt::red,
                                media::VideoWriter::Container::QuickTime);
    CameraOverlayOptions options{CameraPosition::bottomRight, CameraShape::circle, 0.3, true};

    CameraMovieExport::Request request(double cameraLead, const QString& destination) const
    {
        const qint64 screenStart = 100 * hostSecond;
        return {screen, screenStart, camera, screenStart + qint64(cameraLead * hostSecond), options, destination};
    }
};

TEST_F(CameraMovieExportFiles, TheCameraAppearsFromItsStartForTheScreensWholeLengthWithItsSound)
{
    const QString destination = folder.filePath(QStringLiteral("camera-1.mp4"));
    CameraMovieExport::exportMovie(request(0.25, destination));

    const media::Asset result = media::Asset::probe(destination);
    const media::Asset source = media::Asset::probe(screen);
    EXPECT_NEAR(result.videoTrack()->range.duration.seconds(), source.videoTrack()->range.duration.seconds(), 0.0001);
    EXPECT_EQ(result.uprightSize(), QSize(320, 180));
    // The sound is the screen file's, packet for packet at the same times, the late track included.
    ASSERT_EQ(result.audioTracks().size(), 2u);
    for (int track = 0; track < 2; ++track) {
        const QStringList packets = soundPackets(screen, track);
        // Guards the comparison below, which two empty lists from a failed ffprobe would pass.
        EXPECT_GT(packets.size(), 5);
        EXPECT_EQ(soundPackets(destination, track), packets) << track;
        EXPECT_NEAR(result.audioTracks()[size_t(track)].range.start.seconds(),
                    source.audioTracks()[size_t(track)].range.start.seconds(), 0.0001);
    }

    const QRectF square = options.topLeftRect(QSizeF(320, 180));
    EXPECT_TRUE(near(pixelAt(destination, 0.1, square.center()), Qt::blue)); // before the camera started
    EXPECT_TRUE(near(pixelAt(destination, 0.5, square.center()), Qt::red));
    EXPECT_TRUE(near(pixelAt(destination, 0.5, QPointF(40, 40)), Qt::blue));
    // The square's corner lies outside the circle: the screen shows there.
    EXPECT_TRUE(near(pixelAt(destination, 0.5, square.topLeft() + QPointF(3, 3)), Qt::blue));
}

TEST_F(CameraMovieExportFiles, AScreenStoredTurnedIsExportedUprightWithTheCameraInItsCorner)
{
    // Stored 180 × 320 with a quarter turn: 320 × 180 upright.
    screen = writeMovie(folder.filePath(QStringLiteral("part-turned.mp4")), QSize(180, 320), 1.0, Qt::blue,
                        media::VideoWriter::Container::Mp4, {}, 90);
    const QString destination = folder.filePath(QStringLiteral("camera-turned.mp4"));
    CameraMovieExport::exportMovie(request(0, destination));

    const media::Asset result = media::Asset::probe(destination);
    EXPECT_EQ(result.uprightSize(), QSize(320, 180));
    // Worked out from the upright size, not the stored 180 × 320, since that is the frame the
    // viewer sees.
    const QRectF square = options.topLeftRect(QSizeF(320, 180));
    EXPECT_TRUE(near(pixelAt(destination, 0.5, square.center()), Qt::red));
    EXPECT_TRUE(near(pixelAt(destination, 0.5, QPointF(40, 40)), Qt::blue));
}

TEST_F(CameraMovieExportFiles, RefusalsLeaveNoFileAndCancellingRemovesThePartialOne)
{
    const QString destination = folder.filePath(QStringLiteral("camera-2.mp4"));
    // With a lead of 5 s the camera starts after the 1 s screen has ended.
    EXPECT_EQ(test::errorSentence([&] { CameraMovieExport::exportMovie(request(5, destination)); }),
              QStringLiteral("The camera and screen recordings do not overlap."));
    EXPECT_FALSE(QFileInfo::exists(destination));

    QFile existing(destination);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    EXPECT_EQ(test::errorSentence([&] { CameraMovieExport::exportMovie(request(0, destination)); }),
              QStringLiteral("A file already exists at the camera export destination."));
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
    existing.close();
    // The file has to go, or the next export would be refused because of it instead of being
    // cancelled.
    QFile::remove(destination);

    // Lets ten checks pass and throws at the eleventh, so that the export is cancelled while under
    // way rather than at its start.
    int checks = 0;
    const auto cancelLater = [&] {
        if (++checks > 10) throw CancellationError();
    };
    EXPECT_THROW(CameraMovieExport::exportMovie(request(0, destination), cancelLater), CancellationError);
    EXPECT_FALSE(QFileInfo::exists(destination));
    // Hidden files count too, so a partial file under another name would be noticed.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // only the two inputs
}
