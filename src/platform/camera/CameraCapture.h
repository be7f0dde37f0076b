#pragma once

#include "platform/media/Time.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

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

    // Makes and hands over pictures at least this far apart from now on (zero: every one): a camera that nothing
    // records for a while keeps a fresh latest picture at the cost of a few pictures a second. Any thread.
    void setSpacing(std::chrono::nanoseconds spacing) { spacing_ = spacing.count(); }
    std::chrono::nanoseconds spacing() const { return std::chrono::nanoseconds(spacing_.load()); }

protected:
    // On the capture thread, before the picture taken at `time` (host-clock nanoseconds) is made: whether it is.
    bool wanted(qint64 time)
    {
        if (lastHanded_ && time >= *lastHanded_ && time - *lastHanded_ < spacing_.load()) return false;
        lastHanded_ = time;
        return true;
    }

private:
    std::atomic<qint64> spacing_ = 0;
    // When the last picture handed over was taken.
    std::optional<qint64> lastHanded_;
};

} // namespace vesk
