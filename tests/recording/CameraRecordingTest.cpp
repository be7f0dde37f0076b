// The camera of a recorded part: its start, the picture each screen picture gets, where it showed, failures,
// cancel and finish.
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/SyntheticCameraSystem.h"
#include "recording/capture/CameraRecording.h"
#include "recording/capture/RecordingCamera.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeCameraSystem.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTest>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::eventually;

namespace camera_recording_test {

using std::chrono::nanoseconds;

constexpr qint64 second = 1'000'000'000;
const QSize screenSize(640, 360);

media::Time host(double seconds)
{
    return media::Time(qint64(std::llround(seconds * second)), 1'000'000'000);
}

nanoseconds at(double seconds)
{
    return nanoseconds(qint64(std::llround(seconds * second)));
}

QImage solid(QColor colour, QSize size = QSize(160, 96))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QString failureOf(QCoro::Task<> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const CancellationError&) {
        return QStringLiteral("cancelled");
    } catch (const std::exception& error) {
        return describe(error);
    }
    return {};
}

// A screen picture of `time` drawn by the recording; the colour in the middle of the camera's square.
QColor drawnAt(CameraRecording& recording, double time)
{
    QImage screen = solid(Qt::gray, screenSize);
    recording.draw(screen, at(time));
    return screen.pixelColor(CameraOverlayOptions().topLeftRect(QSizeF(screenSize)).center().toPoint());
}

// A recording on a fake camera, its failures as they reached the owner.
struct Rig {
    std::shared_ptr<test::FakeCameraSystem> cameras = std::make_shared<test::FakeCameraSystem>();
    std::vector<std::pair<QUuid, QString>> reports;
    bool reportsOnMainThread = true;
    std::unique_ptr<CameraRecording> recording;

    explicit Rig(std::chrono::milliseconds timeout = std::chrono::milliseconds(12000), CameraOverlayOptions options = {})
    {
        cameras->devices = {{QStringLiteral("cam"), QStringLiteral("Cam")}};
        CameraRecording::Failed failed = [this](const QUuid& id, std::exception_ptr error) {
            reportsOnMainThread = reportsOnMainThread && QThread::currentThread() == qApp->thread();
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                reports.emplace_back(id, describe(e));
            }
        };
        recording = std::make_unique<CameraRecording>(options, screenSize, failed, cameras, timeout);
    }

    // Starts the recording and hands it the camera's first picture.
    void start(QColor first = Qt::red)
    {
        QCoro::Task<> starting = recording->start(QStringLiteral("cam"));
        ASSERT_TRUE(eventually([&] { return cameras->capture() && cameras->capture()->started(); }));
        cameras->capture()->deliver(solid(first), host(10.0));
        awaitTask(std::move(starting));
    }

    // Waits until the camera's picture of `time` is the one drawn then.
    bool shows(double time, QColor colour)
    {
        return eventually([&] { return drawnAt(*recording, time) == colour; });
    }
};

} // namespace camera_recording_test

using namespace camera_recording_test;

TEST(CameraRecording, EachScreenPictureGetsTheCameraPictureOfItsTime)
{
    Rig rig;
    rig.start(Qt::red);
    rig.cameras->capture()->deliver(solid(Qt::green), host(10.1));
    rig.cameras->capture()->deliver(solid(Qt::blue), host(10.1)); // the same time: ignored
    rig.cameras->capture()->deliver(solid(Qt::blue), host(10.2));
    ASSERT_TRUE(rig.shows(10.3, Qt::blue));
    EXPECT_EQ(drawnAt(*rig.recording, 10.15), QColor(Qt::green));
    EXPECT_EQ(drawnAt(*rig.recording, 10.05), QColor(Qt::red));
    // A screen picture from before the camera's first picture still kept gets the oldest one.
    EXPECT_EQ(drawnAt(*rig.recording, 9.0), QColor(Qt::red));
    // Where it showed: from the first screen picture it was drawn on to the last.
    EXPECT_EQ(rig.recording->shown()->first, at(10.3));
    EXPECT_EQ(rig.recording->shown()->last, at(9.0));

    // After the finish the screen's last pictures keep the camera's last picture.
    awaitTask(rig.recording->finish());
    EXPECT_FALSE(rig.cameras->capture() && rig.cameras->capture()->started());
    EXPECT_EQ(drawnAt(*rig.recording, 10.4), QColor(Qt::blue));
    EXPECT_TRUE(rig.reports.empty());
}

// A wide camera picture shows its middle in the square, mirrored when asked, on screen pictures of the recording's
// size and of another size alike: green on the left and blue on the right of the middle, red only outside it.
TEST(CameraRecording, TheSquareShowsTheMiddleOfTheCameraPictureTheRightWayRound)
{
    QImage wide(320, 180, QImage::Format_RGB32);
    const std::pair<int, QColor> bands[] = {{0, Qt::red}, {70, Qt::green}, {160, Qt::blue}, {250, Qt::red}};
    for (const auto& [left, colour] : bands) {
        for (int y = 0; y < wide.height(); ++y) {
            for (int x = left; x < wide.width(); ++x) wide.setPixelColor(x, y, colour);
        }
    }
    for (const bool mirrored : {false, true}) {
        CameraOverlayOptions options;
        options.mirrored = mirrored;
        Rig rig(std::chrono::milliseconds(12000), options);
        rig.start();
        rig.cameras->capture()->deliver(wide, host(10.1));
        ASSERT_TRUE(eventually([&] { return drawnAt(*rig.recording, 10.2) != QColor(Qt::red); }));
        for (const QSize size : {screenSize, QSize(800, 450)}) {
            SCOPED_TRACE(testing::Message() << (mirrored ? "mirrored, " : "") << size.width() << "x" << size.height());
            QImage screen = solid(Qt::gray, size);
            rig.recording->draw(screen, at(10.2));
            const QRectF square = options.topLeftRect(QSizeF(size));
            const auto seen = [&](double across) {
                return screen.pixelColor(QPointF(square.left() + across * square.width(), square.center().y()).toPoint());
            };
            EXPECT_EQ(seen(0.25), QColor(mirrored ? Qt::blue : Qt::green));
            EXPECT_EQ(seen(0.75), QColor(mirrored ? Qt::green : Qt::blue));
            EXPECT_EQ(seen(0.05), QColor(mirrored ? Qt::blue : Qt::green)) << "the square shows the picture beyond its middle";
            EXPECT_EQ(seen(0.95), QColor(mirrored ? Qt::green : Qt::blue)) << "the square shows the picture beyond its middle";
        }
        awaitTask(rig.recording->finish());
    }
}

TEST(CameraRecording, AFailedCameraIsReportedOnTheMainThreadAndShowsNoMore)
{
    Rig rig;
    rig.start();
    ASSERT_TRUE(rig.shows(10.0, Qt::red));
    rig.cameras->capture()->fail(std::make_exception_ptr(CameraError(CameraError::Kind::disconnected)));
    ASSERT_TRUE(eventually([&] { return !rig.reports.empty(); }));
    EXPECT_EQ(rig.reports.front(), std::make_pair(rig.recording->id(), CameraError::sentence(CameraError::Kind::disconnected)));
    EXPECT_TRUE(rig.reportsOnMainThread);
    EXPECT_EQ(drawnAt(*rig.recording, 10.1), QColor(Qt::gray)) << "no frozen camera picture";
    awaitTask(rig.recording->finish());
}

TEST(CameraRecording, AStartFailsWithTheCamerasSentenceAfterItsTimeOutOrWhenCancelled)
{
    {
        Rig rig;
        EXPECT_EQ(failureOf(rig.recording->start(QStringLiteral("other"))),
                  QStringLiteral("The selected camera is not connected. Choose a camera in Settings → Recording."));
        awaitTask(rig.recording->cancel());
    }
    {
        Rig rig(std::chrono::milliseconds(30));
        EXPECT_EQ(failureOf(rig.recording->start(QStringLiteral("cam"))),
                  QStringLiteral("The camera did not provide any frames. Reconnect it and try again."));
        awaitTask(rig.recording->cancel());
    }
    {
        Rig rig;
        QCoro::Task<> starting = rig.recording->start(QStringLiteral("cam"));
        ASSERT_TRUE(eventually([&] { return rig.cameras->capture() && rig.cameras->capture()->started(); }));
        awaitTask(rig.recording->cancel());
        EXPECT_EQ(failureOf(std::move(starting)), QStringLiteral("cancelled"));
        EXPECT_FALSE(rig.recording->shown());
    }
}

TEST(CameraRecording, TheSyntheticCameraShowsInItsSquareAndNowhereElse)
{
    auto cameras = std::make_shared<SyntheticCameraSystem>(SyntheticCameraSystem::Settings{QSize(320, 180), 30});
    CameraRecording recording(CameraOverlayOptions{}, screenSize, {}, cameras, std::chrono::milliseconds(12000));
    awaitTask(recording.start(SyntheticCameraSystem::deviceID()));
    QTest::qWait(100);
    QImage screen = solid(Qt::gray, screenSize);
    recording.draw(screen, nanoseconds(std::chrono::steady_clock::now().time_since_epoch()));
    awaitTask(recording.finish());
    const QRectF square = CameraOverlayOptions().topLeftRect(QSizeF(screenSize));
    EXPECT_NE(screen.pixelColor(square.center().toPoint()), QColor(Qt::gray));
    EXPECT_EQ(screen.pixelColor(square.adjusted(-4, -4, 4, 4).topLeft().toPoint() - QPoint(2, 2)), QColor(Qt::gray));
    EXPECT_EQ(screen.pixelColor(5, 5).name(), QColor(Qt::gray).name());
}

// The recording's camera runs on through a pause: there it makes only a few pictures a second, and the part
// after the pause starts with the latest of them and takes every picture again.
TEST(CameraRecording, APausedTakesCameraMakesAFewPicturesASecondAndTheNextPartAFreshOne)
{
    auto cameras = std::make_shared<test::FakeCameraSystem>();
    cameras->devices = {{QStringLiteral("cam"), QStringLiteral("Cam")}};
    const auto camera = std::make_shared<RecordingCamera>(cameras);
    const auto part = [&] { return std::make_unique<CameraRecording>(CameraOverlayOptions{}, screenSize, CameraRecording::Failed{}, camera); };

    const std::unique_ptr<CameraRecording> first = part();
    QCoro::Task<> starting = first->start(QStringLiteral("cam"));
    ASSERT_TRUE(eventually([&] { return cameras->capture() && cameras->capture()->started(); }));
    test::FakeCameraSystem::Capture& capture = *cameras->capture();
    capture.deliver(solid(Qt::red), host(10.0));
    awaitTask(std::move(starting));
    EXPECT_EQ(capture.spacing(), nanoseconds(0));
    awaitTask(first->finish());
    ASSERT_TRUE(eventually([&] { return capture.spacing() > nanoseconds(0); }));

    // A second of 30 pictures while paused, each a hue of its own.
    const auto hued = [](int index) { return QColor(QColor::fromHsv(index * 10, 200, 220).rgb()); };
    const int before = capture.handed();
    for (int index = 1; index <= 30; ++index) capture.deliver(solid(hued(index)), host(10.0 + index / 30.0));
    EXPECT_GE(capture.handed() - before, 5);
    EXPECT_LE(capture.handed() - before, 8);

    const std::unique_ptr<CameraRecording> second = part();
    awaitTask(second->start(QStringLiteral("cam")));
    ASSERT_TRUE(eventually([&] { return capture.spacing() == nanoseconds(0); }));
    // The pictures made in the pause reach it as they come off the camera's queue: the latest of them is of a few
    // frames before the pause's end at most.
    int latest = 0;
    EXPECT_TRUE(eventually([&] {
        for (int index = 1; index <= 30; ++index) {
            if (drawnAt(*second, 11.0) == hued(index)) latest = index;
        }
        return latest >= 30 - 5;
    })) << latest;
    // Every picture again.
    capture.deliver(solid(Qt::green), host(11.01));
    capture.deliver(solid(Qt::blue), host(11.02));
    EXPECT_TRUE(eventually([&] { return drawnAt(*second, 11.02) == QColor(Qt::blue); }));
    EXPECT_EQ(drawnAt(*second, 11.015), QColor(Qt::green));
    awaitTask(second->finish());
}
