#pragma once

#include "platform/camera/CameraSystem.h"

#include <QMutex>

#include <atomic>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

// Cameras the test lists and drives: opening the listed id (or "" for the first) gives a capture whose
// pictures and failures the test pushes through `capture()`, on the test's thread as a capture thread would.
class FakeCameraSystem : public CameraSystem {
public:
    class Capture : public CameraCapture {
    public:
        // `latest` names the capture opened last; a capture that goes away clears it when it is the one named.
        explicit Capture(std::shared_ptr<std::atomic<Capture*>> latest);
        ~Capture() override;

        void start(FrameHandler frame, FailureHandler failed) override;
        void stop() override;

        // Hands a picture (solid colour) or a failure to the feed, while started; a picture closer to the last
        // one handed than the spacing asked for is left out, as a camera leaves it unmade.
        void deliver(const QImage& picture, const media::Time& time);
        void fail(std::exception_ptr error);

        bool started() const;
        int stops() const;
        // The pictures it handed to the feed.
        int handed() const;

    private:
        std::shared_ptr<std::atomic<Capture*>> latest_;
        mutable QMutex lock_;
        FrameHandler frame_;
        FailureHandler failed_;
        bool started_ = false;
        int stops_ = 0;
        int handedCount_ = 0;
    };

    std::vector<CameraDeviceChoice> devices;
    // Thrown by `open` when set.
    std::exception_ptr openError;
    // Thrown by the capture's start when set.
    std::exception_ptr startError;

    std::vector<CameraDeviceChoice> available() override { return devices; }
    std::unique_ptr<CameraCapture> open(const QString& deviceID) override;

    // The capture opened last, while its owner keeps it.
    Capture* capture() const { return last_->load(); }
    // The id the last open asked for.
    std::optional<QString> openedID;

private:
    std::shared_ptr<std::atomic<Capture*>> last_ = std::make_shared<std::atomic<Capture*>>(nullptr);
};

} // namespace vesk::test
