/*
 * Runs a grab loop on a thread of its own: read the rectangle, paint the pointer on it if wanted,
 * hand the frame on, then sleep until the next tick. The loop ends when stop() raises a flag it
 * tests once a round, or when an exception is passed to the error handler.
 */
#include "platform/screen/XcbFrameStream.h"

#include "platform/screen/FramePacer.h"
#include "platform/screen/XcbImageReader.h"
#include "platform/screen/XcbScreenCursor.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vesk {

// The rate is held to 1 to 240 and rounded to a whole number: 29.97 becomes 30 and 0 becomes 1.
XcbFrameStream::XcbFrameStream(std::shared_ptr<XcbConnection> connection, const QRect& nativeRect,
                               double framesPerSecond, bool useShm, bool cursor)
    : connection_(std::move(connection))
    , rect_(nativeRect)
    , framesPerSecond_(int(std::lround(std::clamp(framesPerSecond, 1.0, 240.0))))
    , useShm_(useShm)
    , cursor_(cursor)
{
}

XcbFrameStream::~XcbFrameStream()
{
    stop();
}

void XcbFrameStream::start(FrameHandler onFrame, ErrorHandler onError)
{
    // A loop that ended by an error still leaves a joinable thread, so stop() has to come before
    // another start().
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this, onFrame = std::move(onFrame), onError = std::move(onError)] { run(onFrame, onError); });
}

void XcbFrameStream::stop()
{
    // The flag goes up before the join, which then lasts until the current round ends. The
    // handlers run on the joined thread and so must not call this.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void XcbFrameStream::run(FrameHandler onFrame, ErrorHandler onError)
{
    try {
        // Made inside the try so that a failure to set up reaches onError as well.
        XcbImageReader reader(*connection_, useShm_);
        XcbScreenCursor pointer(connection_);
        FramePacer pacer(framesPerSecond_, FramePacer::Clock::now());
        const FramePacer::Clock::time_point begin = pacer.deadline();
        while (!stopping_) {
            QImage frame = reader.readRoot(rect_);
            if (cursor_) {
                if (const auto image = pointer.current()) image->paint(frame, rect_.topLeft());
            }
            // The stamp is the tick's planned time, not the moment of the grab; the first frame
            // gets 0. It must be taken before advance() moves the deadline.
            onFrame(frame, pacer.deadline() - begin);
            dropped_ += pacer.advance(FramePacer::Clock::now());
            pacer.sleep();
        }
    } catch (const std::exception& error) {
        onError(QString::fromUtf8(error.what()));
    }
}

} // namespace vesk
