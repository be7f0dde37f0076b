#pragma once

#include "platform/media/Time.h"

#include <QImage>

#include <exception>
#include <functional>

namespace vesk {

// One opened camera. Once started it hands each picture (32-bit RGB) with its host-clock time to the frame
// handler on its own capture thread, and a failure of the running camera to the failure handler.
class CameraCapture {
public:
    using FrameHandler = std::function<void(const QImage& picture, const media::Time& hostTime)>;
    using FailureHandler = std::function<void(std::exception_ptr error)>;

    virtual ~CameraCapture() = default;

    // Starts streaming; throws the camera's start sentences (busy, no usable pictures).
    virtual void start(FrameHandler frame, FailureHandler failed) = 0;
    // Stops streaming; no handler runs after it returns. Harmless when not started.
    virtual void stop() = 0;
};

} // namespace vesk
