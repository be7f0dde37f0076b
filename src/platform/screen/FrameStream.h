#pragma once

#include <QImage>
#include <QString>

#include <chrono>
#include <functional>

namespace vesk {

// Frames of a screen rectangle at a steady rate, delivered on the stream's own thread.
class FrameStream {
public:
    // A frame and its time since the stream started.
    using FrameHandler = std::function<void(const QImage& frame, std::chrono::nanoseconds time)>;
    // The sentence of a failure; no frames follow it.
    using ErrorHandler = std::function<void(const QString& sentence)>;

    virtual ~FrameStream() = default;

    virtual void start(FrameHandler onFrame, ErrorHandler onError) = 0;
    // Returns once no handler runs any more.
    virtual void stop() = 0;
    // Ticks skipped because a frame took longer than the interval.
    virtual qint64 droppedFrames() const = 0;
};

} // namespace vesk
