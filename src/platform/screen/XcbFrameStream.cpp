#include "platform/screen/XcbFrameStream.h"

#include "platform/screen/XcbImageReader.h"
#include "platform/screen/XcbScreenCursor.h"

#include <algorithm>
#include <exception>

namespace vesk {

XcbFrameStream::XcbFrameStream(std::shared_ptr<XcbConnection> connection, const QRect& nativeRect,
                               double framesPerSecond, bool useShm, bool cursor)
    : connection_(std::move(connection))
    , rect_(nativeRect)
    , interval_(std::chrono::nanoseconds(qint64(1e9 / std::clamp(framesPerSecond, 1.0, 240.0))))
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
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this, onFrame = std::move(onFrame), onError = std::move(onError)] { run(onFrame, onError); });
}

void XcbFrameStream::stop()
{
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
}

void XcbFrameStream::run(FrameHandler onFrame, ErrorHandler onError)
{
    using Clock = std::chrono::steady_clock;
    try {
        XcbImageReader reader(*connection_, useShm_);
        XcbScreenCursor pointer(connection_);
        const Clock::time_point begin = Clock::now();
        Clock::time_point tick = begin;
        while (!stopping_) {
            QImage frame = reader.readRoot(rect_);
            if (cursor_) {
                if (const auto image = pointer.current()) image->paint(frame, rect_.topLeft());
            }
            onFrame(frame, tick - begin);
            tick += interval_;
            const Clock::time_point now = Clock::now();
            if (now > tick) {
                const qint64 missed = (now - tick) / interval_ + 1;
                dropped_ += missed;
                tick += interval_ * missed;
            }
            std::this_thread::sleep_until(tick);
        }
    } catch (const std::exception& error) {
        onError(QString::fromUtf8(error.what()));
    }
}

} // namespace vesk
