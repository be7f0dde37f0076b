#pragma once

#include "platform/screen/FrameStream.h"

#include <QRect>

#include <atomic>
#include <memory>
#include <thread>

namespace vesk {

class XcbConnection;

// Grabs the rectangle on its own thread at a fixed tick; a frame that takes longer than a tick skips the
// ticks it missed instead of falling behind.
class XcbFrameStream : public FrameStream {
public:
    XcbFrameStream(std::shared_ptr<XcbConnection> connection, const QRect& nativeRect, double framesPerSecond,
                   bool useShm, bool cursor);
    ~XcbFrameStream() override;

    void start(FrameHandler onFrame, ErrorHandler onError) override;
    void stop() override;
    qint64 droppedFrames() const override { return dropped_; }

private:
    void run(FrameHandler onFrame, ErrorHandler onError);

    std::shared_ptr<XcbConnection> connection_;
    QRect rect_;
    int framesPerSecond_;
    bool useShm_;
    bool cursor_;
    std::atomic<bool> stopping_ = false;
    std::atomic<qint64> dropped_ = 0;
    std::thread thread_;
};

} // namespace vesk
