#pragma once

#include "platform/SerialQueue.h"

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vesk {

class CameraFeed;
class CameraSystem;
class CancellableTask;

// The camera of one recording: started by its first part and kept running through its pauses and restarts until
// the recording lets go of it, so a resume waits for no camera to start. Each part's camera takes the pictures
// from the moment it is attached, the latest one first, until it is detached. Main thread, but for the pictures,
// which come on the camera's queue.
class RecordingCamera {
public:
    using Picture = std::function<void(const QImage& picture, std::chrono::nanoseconds hostTime)>;
    using Failed = std::function<void(std::exception_ptr error)>;

    // The platform's cameras unless given others (a test's).
    explicit RecordingCamera(std::shared_ptr<CameraSystem> cameras = nullptr);
    // Stops the camera.
    ~RecordingCamera();
    RecordingCamera(const RecordingCamera&) = delete;
    RecordingCamera& operator=(const RecordingCamera&) = delete;

    // Where the pictures come.
    SerialQueue& queue() { return *queue_; }
    // Returns once the camera (empty id: the default one) streams, starting it the first time; throws what its
    // start threw, to every caller.
    QCoro::Task<> start(QString deviceID);
    // The pictures from now on go to `picture` and the camera's failures to `failed`, until `owner` is detached.
    void attach(const void* owner, Picture picture, Failed failed);
    // No picture or failure reaches the owner's functions once this returns; with no owner left, the camera makes
    // only a few pictures a second until the next is attached.
    void detach(const void* owner);
    // Stops the camera; returns once no picture of it comes any more. Never fails.
    QCoro::Task<> stop();

private:
    struct Taker {
        const void* owner;
        Picture picture;
        Failed failed;
    };
    // Where the pictures go; read on the queue and the camera's capture thread.
    struct Route {
        std::mutex lock;
        std::vector<Taker> takers;
        QImage latest;
        std::chrono::nanoseconds latestTime{0};
    };

    std::shared_ptr<CameraSystem> cameras_;
    std::unique_ptr<SerialQueue> queue_ = std::make_unique<SerialQueue>(QStringLiteral("app.vesk.camera.frames"));
    std::unique_ptr<CameraFeed> feed_;
    // The start under way or done, shared by its callers.
    std::shared_ptr<CancellableTask> starting_;
    std::exception_ptr startError_;
    std::shared_ptr<Route> route_ = std::make_shared<Route>();
};

} // namespace vesk
