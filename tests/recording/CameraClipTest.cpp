// The camera clip of a recorded part: the writer's time rules and the recording's start, finish and cancel.
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/SyntheticCameraSystem.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "recording/capture/CameraClipWriter.h"
#include "recording/capture/CameraRecording.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeCameraSystem.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::eventually;

namespace camera_clip_test {

constexpr qint64 second = 1'000'000'000;

// Rounds to the nearest nanosecond rather than cutting off, so a decimal that a double cannot hold
// exactly, such as 10.1, becomes exactly 10,100,000,000 and equal inputs give equal times.
media::Time host(double seconds)
{
    return media::Time(qint64(std::llround(seconds * second)), 1'000'000'000);
}

QImage solid(QColor colour)
{
    QImage picture(160, 96, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Runs the task to its end and reduces the outcome to text: empty for success, "cancelled" for a
// cancellation, the described sentence for other standard exceptions. A task's value is dropped.
// The cancellation clause stands first so that the general one cannot take it.
template<typename T>
QString failureOf(QCoro::Task<T> task)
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

// A clock the test sets.
struct Now {
    // Shared, so the clock function that timing() hands out keeps the value alive after the Now is
    // gone; RecordingRig passes the timing of a temporary one. Atomic, so it may be read on
    // another thread while the test stores.
    std::shared_ptr<std::atomic<qint64>> value = std::make_shared<std::atomic<qint64>>(0);
    CameraClipWriter::Timing timing(std::chrono::milliseconds timeout = std::chrono::milliseconds(12000)) const
    {
        return {timeout, [value = value] { return media::Time(value->load(), 1'000'000'000); }};
    }
};

} // namespace camera_clip_test

using namespace camera_clip_test;

TEST(CameraClipWriter, WritesFromItsFirstFrameAndEndsAtTheLaterOfLastFrameAndFinish)
{
    struct Case {
        const char* name;
        double finishedAt; // host seconds when finishing runs
        double duration;
    };
    for (const Case& c : {Case{"frames until the end", 10.2, 0.2 + 1.0 / 30}, Case{"camera stopped early", 11.0, 1.0}}) {
        QTemporaryDir folder;
        const QString url = folder.filePath(QStringLiteral("Vesk-camera-A.mov"));
        Now now;
        int failures = 0;
        CameraClipWriter writer(url, [&](std::exception_ptr) { ++failures; }, now.timing());
        writer.queue().runAndWait([&] {
            writer.append(solid(Qt::red), host(10.0));
            writer.append(solid(Qt::blue), host(10.0));  // the same time: ignored
            writer.append(solid(Qt::blue), host(9.9));   // older: ignored
            writer.append(solid(Qt::blue), media::Time()); // not a time: ignored
            writer.append(solid(Qt::green), host(10.1));
            writer.append(solid(Qt::green), host(10.2));
        });
        now.value->store(qint64(c.finishedAt * second));
        EXPECT_EQ(awaitTask(writer.finish()), host(10.0)) << c.name;
        EXPECT_EQ(failures, 0);

        const media::Asset clip = media::Asset::probe(url);
        ASSERT_EQ(clip.tracks().size(), 1u) << c.name;
        EXPECT_EQ(clip.videoTrack()->naturalSize, QSize(160, 96));
        EXPECT_NEAR(clip.duration().seconds(), c.duration, 0.002) << c.name;
        media::FrameSource frames(clip);
        // The clip's time zero must show the red frame, not one of the refused blue ones. The
        // limits are loose because encoding shifts colours a little.
        const QColor first = frames.frame(media::Time::zero()).image.pixelColor(80, 48);
        EXPECT_GT(first.red(), 200) << c.name;
        EXPECT_LT(first.blue(), 60) << c.name;
    }
}

TEST(CameraClipWriter, FirstFrameWaitTimesOutCancelsAndRefusesASecondWaiter)
{
    QTemporaryDir folder;
    Now now;
    {
        // The test's clock stands still at 0, so the 30 ms time-out has to elapse by some other
        // clock.
        CameraClipWriter writer(folder.filePath(QStringLiteral("late.mov")), {}, now.timing(std::chrono::milliseconds(30)));
        EXPECT_EQ(failureOf(writer.waitForFirstFrame()),
                  QStringLiteral("The camera did not provide any frames. Reconnect it and try again."));
        // A frame after the time-out still starts the clip.
        writer.queue().runAndWait([&] { writer.append(solid(Qt::red), host(5)); });
        EXPECT_EQ(awaitTask(writer.waitForFirstFrame()), host(5));
        now.value->store(6 * second);
        EXPECT_EQ(awaitTask(writer.finish()), host(5));
    }
    {
        CameraClipWriter writer(folder.filePath(QStringLiteral("cancelled.mov")), {}, now.timing());
        // A QCoro task runs at once until it first suspends, so this waiter is in place before the
        // next line asks for a second.
        QCoro::Task<media::Time> waiting = writer.waitForFirstFrame();
        EXPECT_EQ(failureOf(writer.waitForFirstFrame()), QStringLiteral("cancelled")); // one waiter at a time
        writer.cancelFirstFrameWait();
        EXPECT_EQ(failureOf(std::move(waiting)), QStringLiteral("cancelled"));
        writer.queue().runAndWait([&] { writer.append(solid(Qt::red), host(5)); }); // closed: ignored
        // Cancelling the wait closes the writer for good: the later frame is not kept, so
        // finishing fails and leaves no file.
        EXPECT_EQ(failureOf(writer.finish()), QStringLiteral("No camera frames were recorded."));
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("cancelled.mov"))));
    }
}

namespace camera_clip_test {

// A recording on a fake camera that delivers a picture every few milliseconds once started.
struct RecordingRig {
    QTemporaryDir folder;
    std::shared_ptr<test::FakeCameraSystem> cameras = std::make_shared<test::FakeCameraSystem>();
    std::vector<std::pair<QUuid, QString>> reports;
    // Stays false once one report came on another thread. It is also true while there are no
    // reports, so tests read it after one has arrived.
    bool reportsOnMainThread = true;
    // Members are destroyed in reverse order: the timer first, then the recording, and after it
    // the reports its callback writes to and the folder its clip lies in.
    std::unique_ptr<CameraRecording> recording;
    QTimer pump;
    double next = 20.0;

    explicit RecordingRig(const QString& directory = {})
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
        // Pictures come at made-up host times from 20 s on: the clock stays before them, or a clip would end
        // at the machine's real uptime.
        recording = std::make_unique<CameraRecording>(CameraOverlayOptions{}, directory.isEmpty() ? folder.path() : directory,
                                                      failed, cameras, Now().timing());
        // The timer fires while the thread runs its event loop, so pictures come while a test
        // waits, not between its statements. Each 5 ms tick moves the host time on by 1/30 s, so a
        // clip gains length faster than real time.
        pump.setInterval(5);
        QObject::connect(&pump, &QTimer::timeout, [this] {
            // There is no capture before the camera is opened; those ticks deliver nothing and
            // leave the next time at 20 s, which makes the first picture's time predictable.
            if (test::FakeCameraSystem::Capture* capture = cameras->capture()) {
                capture->deliver(solid(Qt::red), host(next));
                next += 1.0 / 30;
            }
        });
        pump.start();
    }
};

} // namespace camera_clip_test

TEST(CameraRecording, FinishSharesOneResultAndCancelDeletesTheClip)
{
    RecordingRig rig;
    EXPECT_TRUE(QFileInfo(rig.recording->url()).fileName().startsWith(QStringLiteral("Vesk-camera-")));
    awaitTask(rig.recording->start(QStringLiteral("cam")));
    // No picture comes after this, so finish() succeeding shows that start() had waited for one.
    rig.pump.stop();
    QCoro::Task<qint64> first = rig.recording->finish();
    QCoro::Task<qint64> second = rig.recording->finish();
    const qint64 a = awaitTask(std::move(first));
    // The local task named second hides the constant, hence the qualified name. The first
    // picture's host time is 20 s, so 20,000,000,000 ns.
    EXPECT_EQ(a, 20 * camera_clip_test::second);
    EXPECT_EQ(awaitTask(std::move(second)), a);
    EXPECT_TRUE(QFileInfo::exists(rig.recording->url()));
    EXPECT_FALSE(rig.cameras->capture()->started());

    // A cancel while the finish runs waits for it, then deletes the finished clip.
    RecordingRig other;
    awaitTask(other.recording->start(QString()));
    QCoro::Task<qint64> finishing = other.recording->finish();
    awaitTask(other.recording->cancel());
    EXPECT_FALSE(QFileInfo::exists(other.recording->url()));
    EXPECT_TRUE(rig.reports.empty());
}

TEST(CameraRecording, FailuresReachTheOwnerOnTheMainThreadTaggedWithTheId)
{
    {
        // An encoder that cannot write its file fails once; later pictures are ignored.
        RecordingRig rig(QStringLiteral("/nonexistent-folder/for-camera-clips"));
        EXPECT_FALSE(failureOf(rig.recording->start(QStringLiteral("cam"))).isEmpty());
        ASSERT_TRUE(eventually([&] { return !rig.reports.empty(); }));
        // The wait above ends at the first report; running the pending events lets a second one
        // show up before the count.
        QCoreApplication::processEvents();
        EXPECT_EQ(rig.reports.size(), 1u);
        EXPECT_EQ(rig.reports.front().first, rig.recording->id());
        EXPECT_TRUE(rig.reportsOnMainThread);
        awaitTask(rig.recording->cancel());
    }
    {
        RecordingRig rig;
        awaitTask(rig.recording->start(QStringLiteral("cam")));
        rig.cameras->capture()->fail(std::make_exception_ptr(CameraError(CameraError::Kind::disconnected)));
        ASSERT_TRUE(eventually([&] { return !rig.reports.empty(); }));
        EXPECT_EQ(rig.reports.front(), std::make_pair(rig.recording->id(), CameraError::sentence(CameraError::Kind::disconnected)));
        EXPECT_TRUE(rig.reportsOnMainThread);
        awaitTask(rig.recording->cancel());
    }
    {
        RecordingRig rig;
        EXPECT_EQ(failureOf(rig.recording->start(QStringLiteral("other"))),
                  QStringLiteral("The selected camera is not connected. Choose a camera in Settings → Recording."));
        // Finishing after a refused start throws instead of giving a start time.
        EXPECT_EQ(failureOf(rig.recording->finish()), QStringLiteral("No camera frames were recorded."));
    }
}

TEST(CameraRecording, RecordsTheSyntheticCameraIntoAClipOfTheTimeItRan)
{
    QTemporaryDir folder;
    auto cameras = std::make_shared<SyntheticCameraSystem>(SyntheticCameraSystem::Settings{QSize(320, 180), 30});
    CameraRecording recording(CameraOverlayOptions{}, folder.path(), {}, cameras, CameraClipWriter::Timing{});
    awaitTask(recording.start(SyntheticCameraSystem::deviceID()));
    QTest::qWait(400);
    const qint64 first = awaitTask(recording.finish());
    // Measured after finish() has returned, so it is no shorter than the time from the first
    // picture to the finish and can serve as the upper limit below.
    const double ran = (CameraClipWriter::hostNow().converted(1'000'000'000).value() - first) / 1e9;
    const media::Asset clip = media::Asset::probe(recording.url());
    ASSERT_TRUE(clip.videoTrack());
    EXPECT_EQ(clip.videoTrack()->naturalSize, QSize(320, 180));
    EXPECT_TRUE(clip.audioTracks().empty());
    // The clip lasts from its first picture to the finish, or one picture past its last one, whichever is later.
    EXPECT_GT(clip.duration().seconds(), 0.35);
    EXPECT_LE(clip.duration().seconds(), ran + 1.0 / 30 + 0.001);
}
