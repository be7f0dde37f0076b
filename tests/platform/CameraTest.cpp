// Camera listing, opening and the feed, without a camera: a played kernel and a fake camera system.
#include "platform/SerialQueue.h"
#include "platform/camera/CameraError.h"
#include "platform/camera/CameraFeed.h"
#include "platform/camera/SyntheticCameraSystem.h"
#include "platform/camera/V4l2CameraSystem.h"
#include "support/AwaitTask.h"
#include "support/FakeCameraSystem.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <cerrno>
#include <cstring>
#include <map>

#include <linux/videodev2.h>

using namespace vesk;
using vesk::test::awaitTask;

namespace camera_test {

// Video nodes as the kernel would describe them.
class PlayedKernel : public V4l2Kernel {
public:
    // What a played node answers. An errno of 0 means that step is not given a failure of its own,
    // and the defaults describe a working capture node, so a test spells out just what differs.
    struct Node {
        QString stable;
        int openErrno = 0;
        __u32 caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        const char* card = "Webcam";
        const char* bus = "usb-0000:00:14.0-1";
        int formatErrno = 0;
    };
    // Open to the tests, which may change a node after adding it, as the busy case does with
    // formatErrno.
    std::map<QString, Node> nodesByPath;
    // The map sorts by path, so the order of adding is kept separately. It is the order of
    // listing, and a node's index in it makes its descriptor.
    QStringList order;

    // Each path is to be added once: a second time would replace the node but list the path twice.
    void add(const QString& path, Node node)
    {
        order << path;
        nodesByPath[path] = node;
    }

    QStringList nodes() const override { return order; }
    QString stableName(const QString& node) const override { return nodesByPath.at(node).stable; }
    // Fails as the system call does, with -1 and the reason in errno, first for a path that was
    // not added and then for a node with an openErrno.
    int open(const QString& node) override
    {
        const auto found = nodesByPath.find(node);
        if (found == nodesByPath.end()) {
            errno = ENOENT;
            return -1;
        }
        if (found->second.openErrno) {
            errno = found->second.openErrno;
            return -1;
        }
        // The descriptor is 100 plus the node's place in the order, so the third node added opens
        // as 102. Opening a node again gives the same number.
        opened_[100 + int(order.indexOf(node))] = node;
        return 100 + int(order.indexOf(node));
    }
    // Answers the capability query and refuses everything else. A descriptor that open never gave
    // makes at() throw instead of failing with an errno.
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        const Node& node = nodesByPath.at(opened_.at(fd));
        if (request == VIDIOC_QUERYCAP) {
            auto* capability = static_cast<v4l2_capability*>(argument);
            *capability = {};
            // In V4L2 this flag says that device_caps is filled in. That field describes the
            // opened node alone, which is how a camera's metadata node can be told from its video
            // node.
            capability->capabilities = node.caps | V4L2_CAP_DEVICE_CAPS;
            capability->device_caps = node.caps;
            // The structure was zeroed above and the copy stops one byte short, so the text ends
            // in a null even when it is cut.
            std::strncpy(reinterpret_cast<char*>(capability->card), node.card, sizeof capability->card - 1);
            std::strncpy(reinterpret_cast<char*>(capability->bus_info), node.bus, sizeof capability->bus_info - 1);
            return 0;
        }
        // A node with a formatErrno fails here with that error. With 0 the request falls through
        // to EINVAL below, so no format is ever accepted and no capture can get as far as
        // streaming.
        if (request == VIDIOC_S_FMT && node.formatErrno) {
            errno = node.formatErrno;
            return -1;
        }
        errno = EINVAL;
        return -1;
    }
    int close(int) override { return 0; }

private:
    // Filled by open and not cleared by close, so a descriptor still finds its node after it was
    // closed.
    std::map<int, QString> opened_;
};

// Opens and starts a camera and returns the sentence of whatever either step throws, or an empty
// string if neither does. A failure passed to the callback instead of thrown would go unseen, as
// both callbacks are empty.
QString startSentence(V4l2CameraSystem& system, const QString& id)
{
    try {
        std::unique_ptr<CameraCapture> capture = system.open(id);
        capture->start([](const QImage&, const media::Time&) {}, [](std::exception_ptr) {});
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace camera_test

using camera_test::PlayedKernel;

TEST(CameraDevices, ListsCaptureNodesInOrderWithStableIdsAndSkipsOthers)
{
    auto kernel = std::make_shared<PlayedKernel>();
    kernel->add(QStringLiteral("/dev/video0"), {QStringLiteral("usb-Acme_Cam_1-video-index0"), 0});
    // The same camera's metadata node: no video capture.
    kernel->add(QStringLiteral("/dev/video1"), {QStringLiteral("usb-Acme_Cam_1-video-index1"), 0, V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING});
    // Without udev's link: bus and card name it.
    kernel->add(QStringLiteral("/dev/video2"), {QString(), 0, V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING, "Capture card", "pci-3"});
    // Not readable: listed by its link, unless the link names a metadata node.
    kernel->add(QStringLiteral("/dev/video3"), {QStringLiteral("usb-Other_Cam-video-index0"), EACCES});
    kernel->add(QStringLiteral("/dev/video4"), {QStringLiteral("usb-Other_Cam-video-index1"), EACCES});
    // A second camera of the same model with the same card name is listed too.
    kernel->add(QStringLiteral("/dev/video5"), {QStringLiteral("usb-Acme_Cam_2-video-index0"), 0});

    V4l2CameraSystem system(kernel);
    // Four of the six nodes remain: video1 has no capture capability, and video4 cannot be opened
    // but its link ends in index1. For video3 the link serves as the name too, since its card
    // cannot be read.
    const std::vector<CameraDeviceChoice> expected{
        {QStringLiteral("usb-Acme_Cam_1-video-index0"), QStringLiteral("Webcam")},
        {QStringLiteral("pci-3:Capture card"), QStringLiteral("Capture card")},
        {QStringLiteral("usb-Other_Cam-video-index0"), QStringLiteral("usb-Other_Cam-video-index0")},
        {QStringLiteral("usb-Acme_Cam_2-video-index0"), QStringLiteral("Webcam")},
    };
    EXPECT_EQ(system.available(), expected);
}

TEST(CameraDevices, OpeningReportsEachFailureInItsOwnSentence)
{
    const QString notConnected = QStringLiteral("The selected camera is not connected. Choose a camera in Settings → Recording.");
    {
        V4l2CameraSystem none(std::make_shared<PlayedKernel>());
        EXPECT_TRUE(none.available().empty());
        EXPECT_EQ(camera_test::startSentence(none, QString()), notConnected);
    }
    auto kernel = std::make_shared<PlayedKernel>();
    kernel->add(QStringLiteral("/dev/video0"), {QStringLiteral("usb-Busy-video-index0"), 0});
    // Set after adding because formatErrno is the last field, and the braces would otherwise have
    // to repeat every default before it. The system shares this kernel and sees the change.
    kernel->nodesByPath[QStringLiteral("/dev/video0")].formatErrno = EBUSY;
    kernel->add(QStringLiteral("/dev/video1"), {QStringLiteral("usb-Locked-video-index0"), EACCES});
    kernel->add(QStringLiteral("/dev/video2"), {QStringLiteral("usb-Odd-video-index0"), 0});
    V4l2CameraSystem system(kernel);

    struct Case {
        const char* name;
        QString id;
        QString sentence;
    };
    // The three nodes fail in three different ways, so the sentence also tells which one was
    // opened. The empty id must give video0's sentence; video1 would say access denied and video2
    // no pictures.
    for (const Case& c : {
             Case{"default is the first camera", QString(), CameraError::sentence(CameraError::Kind::couldNotStart)},
             Case{"busy", QStringLiteral("usb-Busy-video-index0"), CameraError::sentence(CameraError::Kind::couldNotStart)},
             Case{"no access", QStringLiteral("usb-Locked-video-index0"), CameraError::sentence(CameraError::Kind::accessDenied)},
             // No format the camera can send: the played kernel refuses every one.
             Case{"no usable pictures", QStringLiteral("usb-Odd-video-index0"), CameraError::sentence(CameraError::Kind::noVideoFrames)},
             // An unplugged camera is not replaced by another, and a stored id is never opened as a path.
             Case{"unplugged", QStringLiteral("usb-Gone-video-index0"), notConnected},
             Case{"a path", QStringLiteral("/dev/video2"), notConnected},
         }) {
        EXPECT_EQ(camera_test::startSentence(system, c.id), c.sentence) << c.name;
    }
}

TEST(CameraFeed, DeliversOnTheFrameQueueAndNothingAfterStop)
{
    auto cameras = std::make_shared<test::FakeCameraSystem>();
    cameras->devices = {{QStringLiteral("cam"), QStringLiteral("Cam")}};
    SerialQueue frames(QStringLiteral("test.frames"));
    // Guards times and onQueue, which the picture callback writes on the queue while the test has
    // a thread of its own.
    QMutex lock;
    std::vector<qint64> times;
    // Once false it stays false, so a single picture delivered off the queue fails the test at the
    // end.
    bool onQueue = true;
    std::vector<QString> failures;
    CameraFeed feed(
        frames,
        [&](const QImage&, const media::Time& time) {
            QMutexLocker guard(&lock);
            onQueue = onQueue && frames.isCurrent();
            times.push_back(time.value());
        },
        [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                failures.push_back(QString::fromUtf8(e.what()));
            }
        },
        cameras, 4);
    awaitTask(feed.start(QStringLiteral("cam")));
    EXPECT_EQ(cameras->openedID, QStringLiteral("cam"));
    // Used again after the stop, to ask whether it still runs and to deliver a late picture, so
    // the test relies on the fake keeping its capture alive until then.
    test::FakeCameraSystem::Capture* capture = cameras->capture();
    ASSERT_TRUE(capture && capture->started());
    QImage picture(8, 8, QImage::Format_RGB32);
    capture->deliver(picture, media::Time(0, 30));
    // Picture 0 handed over, then the look for a next one.
    frames.runAndWait([] {});
    frames.runAndWait([] {});
    // Nine more while the owner is held up, four of which may wait: what is dropped leaves the rest evenly spread
    // over the hold-up, the newest kept.
    std::promise<void> release;
    // A shared future can be copied into the posted task; a plain one could only be moved.
    std::shared_future<void> released = release.get_future().share();
    frames.post([released] { released.wait(); });
    for (int i = 1; i <= 9; ++i) capture->deliver(picture, media::Time(i, 30));
    // Must come before the stop is awaited: the stop hands over what waits on this very queue,
    // which stays blocked until the promise is set.
    release.set_value();
    capture->fail(std::make_exception_ptr(CameraError(CameraError::Kind::disconnected)));
    awaitTask(feed.stop());
    {
        QMutexLocker guard(&lock);
        // Picture 0 went through before the hold-up. Of 1 to 9 the four kept are 2, 4, 6 and 9,
        // with gaps of 2, 2 and 3.
        EXPECT_EQ(times, (std::vector<qint64>{0, 2, 4, 6, 9}));
        EXPECT_TRUE(onQueue);
    }
    // Read straight after the stop, so the failure must have reached the owner by then, and
    // exactly once.
    EXPECT_EQ(failures, std::vector<QString>{CameraError::sentence(CameraError::Kind::disconnected)});
    EXPECT_FALSE(capture->started());
    // The guard above ended with its block. Were it still held, a picture wrongly let through
    // would wait for the lock on the queue while this thread waits for the queue, and the test
    // would hang instead of failing.
    capture->deliver(picture, media::Time(10, 30));
    frames.runAndWait([] {});
    QMutexLocker guard(&lock);
    EXPECT_EQ(times.size(), 5u);
}

// Pictures still waiting when the feed stops reach the owner before the stop returns, even while the owner is held
// up at the stop; none before the first is dropped while nothing has been handed over.
TEST(CameraFeed, StopHandsOverWhatWaits)
{
    auto cameras = std::make_shared<test::FakeCameraSystem>();
    cameras->devices = {{QStringLiteral("cam"), QStringLiteral("Cam")}};
    SerialQueue frames(QStringLiteral("test.frames"));
    std::vector<qint64> times;
    // No lock here: the test reads times after the stop has been awaited, when the callbacks have
    // run.
    CameraFeed feed(frames, [&](const QImage&, const media::Time& time) { times.push_back(time.value()); },
                    [](std::exception_ptr) {}, cameras, 3);
    awaitTask(feed.start(QString()));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    frames.post([released] { released.wait(); });
    QImage picture(8, 8, QImage::Format_RGB32);
    for (int i = 1; i <= 6; ++i) cameras->capture()->deliver(picture, media::Time(i, 30));
    // A QCoro task starts running when it is called, so the stop is under way while the queue is
    // still blocked. Awaiting it here would never end, as the release comes from this same thread.
    QCoro::Task<> stopping = feed.stop();
    release.set_value();
    awaitTask(std::move(stopping));
    // With room for three of the six pictures, the first and the last are fixed; which one is kept
    // between them is left open.
    EXPECT_EQ(times.front(), 1);
    EXPECT_EQ(times.back(), 6);
    EXPECT_EQ(times.size(), 3u);
    // Lets the queue run dry once more, so a picture handed over late would show in the count.
    frames.runAndWait([] {});
    EXPECT_EQ(times.size(), 3u);
}

TEST(CameraFeed, StopWithoutStartAndStartFailuresPassThrough)
{
    auto cameras = std::make_shared<test::FakeCameraSystem>();
    SerialQueue frames(QStringLiteral("test.frames"));
    {
        CameraFeed feed(frames, [](const QImage&, const media::Time&) {}, [](std::exception_ptr) {}, cameras);
        // Stopping a feed that never started has to complete without throwing.
        awaitTask(feed.stop());
    }
    // Makes the fake's opening fail. The error must come out of the awaited start with its type
    // and kind intact, as the catch below takes nothing but a CameraError.
    cameras->openError = std::make_exception_ptr(CameraError(CameraError::Kind::accessDenied));
    CameraFeed feed(frames, [](const QImage&, const media::Time&) {}, [](std::exception_ptr) {}, cameras);
    try {
        awaitTask(feed.start(QString()));
        FAIL() << "the start should fail";
    } catch (const CameraError& error) {
        EXPECT_EQ(error.kind(), CameraError::Kind::accessDenied);
    }
}

TEST(SyntheticCamera, ChosenOnlyByTheEnvironment)
{
    // Cleared first, so a value set where the tests are run cannot decide the result.
    qunsetenv("VESK_SYNTHETIC_CAMERA");
    EXPECT_FALSE(SyntheticCameraSystem::fromEnvironment());
    qputenv("VESK_SYNTHETIC_CAMERA", "320x240@15");
    const auto settings = SyntheticCameraSystem::fromEnvironment();
    // Cleared before the assertion, which leaves the test when it fails and would otherwise pass
    // the variable on to later tests in this process.
    qunsetenv("VESK_SYNTHETIC_CAMERA");
    ASSERT_TRUE(settings);
    // The setting reads as width, height and rate: 320x240@15 gives a size of 320 by 240 and 15
    // pictures a second.
    EXPECT_EQ(settings->size, QSize(320, 240));
    EXPECT_EQ(settings->frameRate, 15);

    SyntheticCameraSystem system(*settings);
    SerialQueue frames(QStringLiteral("test.frames"));
    std::atomic<int> count = 0;
    std::atomic<bool> sized = true;
    // The system lives on the stack, so the shared pointer handed over has a deleter that does
    // nothing. Declared before the feed, the system also outlives it.
    CameraFeed feed(
        frames,
        [&](const QImage& picture, const media::Time&) {
            // Checked before the picture is counted, so once the waiting thread sees a count of 2,
            // both sizes have been judged.
            sized = sized && picture.size() == QSize(320, 240);
            ++count;
        },
        [](std::exception_ptr) {}, std::shared_ptr<CameraSystem>(&system, [](CameraSystem*) {}));
    awaitTask(feed.start(SyntheticCameraSystem::deviceID()));
    while (count < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    awaitTask(feed.stop());
    EXPECT_TRUE(sized);
}
