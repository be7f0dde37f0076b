/*
 * Streams pictures from an opened camera node through memory-mapped buffers shared with the
 * driver. start() has configure() settle the format and buffers, turns streaming on and launches
 * run(), which takes a filled buffer, converts it through picture(), calls the frame handler and
 * gives the buffer back. Setup failures are thrown from start(); later ones go to the failure
 * handler on the capture thread and end the loop.
 */
#include "platform/camera/V4l2Capture.h"

#include "platform/camera/CameraError.h"

#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <linux/videodev2.h>

namespace vesk {

namespace {

constexpr int requestedBuffers = 4;
// Bounds how long an idle run() takes to notice that stop() was called.
constexpr int pollMilliseconds = 100;

quint8 clampByte(int value)
{
    return quint8(std::clamp(value, 0, 255));
}

// YUYV 4:2:2 (BT.601 limited range, as webcams send it) to RGB.
QImage fromYuyv(const uchar* data, QSize size, int bytesPerLine)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // Rows lie bytesPerLine apart, which can be more than two bytes per pixel when the driver
        // pads them.
        const uchar* row = data + size_t(y) * size_t(bytesPerLine);
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x + 1 < size.width(); x += 2) {
            // Four bytes, Y U Y V, hold two pixels that share one U and one V.
            const int u = row[2 * x + 1] - 128;
            const int v = row[2 * x + 3] - 128;
            for (int k = 0; k < 2; ++k) {
                // Coefficients are scaled by 256, and the added 128 rounds before the shift. With
                // neutral chroma, a luma of 16 gives 0 and 235 gives (298 * 219 + 128) >> 8 = 255;
                // a luma of 255 would give 278, hence the clamping.
                const int c = 298 * (row[2 * (x + k)] - 16);
                out[x + k] = qRgb(clampByte((c + 409 * v + 128) >> 8), clampByte((c - 100 * u - 208 * v + 128) >> 8),
                                  clampByte((c + 516 * u + 128) >> 8));
            }
        }
    }
    return image;
}

} // namespace

V4l2Capture::V4l2Capture(std::shared_ptr<V4l2Kernel> kernel, int fd)
    : kernel_(std::move(kernel))
    , fd_(fd)
{
}

V4l2Capture::~V4l2Capture()
{
    // The thread must have ended before the buffers are unmapped, because run() reads from them,
    // and the descriptor must stay open until streaming is off.
    stop();
    release();
    kernel_->close(fd_);
}

void V4l2Capture::configure()
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    bool accepted = false;
    for (const quint32 wanted : {quint32(V4L2_PIX_FMT_MJPEG), quint32(V4L2_PIX_FMT_YUYV)}) {
        // The driver writes its answer into the struct, so each try starts from a cleared one.
        format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = 1280;
        format.fmt.pix.height = 720;
        format.fmt.pix.pixelformat = wanted;
        format.fmt.pix.field = V4L2_FIELD_NONE;
        if (kernel_->ioctl(fd_, VIDIOC_S_FMT, &format) != 0) {
            if (errno == EBUSY) throw CameraError(CameraError::Kind::couldNotStart);
            continue;
        }
        // The driver answers with what it will really send, the nearest size it has.
        if (format.fmt.pix.pixelformat == V4L2_PIX_FMT_MJPEG || format.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV) {
            // Either format will do, whichever was asked for: a YUYV answer to the Motion-JPEG
            // request is taken at once, since format_ comes from the answer.
            accepted = true;
            break;
        }
    }
    if (!accepted || format.fmt.pix.width == 0 || format.fmt.pix.height == 0) throw CameraError(CameraError::Kind::noVideoFrames);
    format_ = format.fmt.pix.pixelformat;
    size_ = QSize(int(format.fmt.pix.width), int(format.fmt.pix.height));
    // A YUYV row takes two bytes per pixel, so a missing or smaller value is raised: 1280 pixels
    // need at least 2560 bytes.
    bytesPerLine_ = std::max(int(format.fmt.pix.bytesperline), size_.width() * 2);

    v4l2_requestbuffers request{};
    request.count = requestedBuffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (kernel_->ioctl(fd_, VIDIOC_REQBUFS, &request) != 0) {
        if (errno == EBUSY) throw CameraError(CameraError::Kind::couldNotStart);
        throw CameraError(CameraError::Kind::noVideoFrames);
    }
    if (request.count == 0) throw CameraError(CameraError::Kind::noVideoFrames);
    // The driver may grant another number than requested, and count now holds what it gave.
    for (quint32 index = 0; index < request.count; ++index) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = index;
        if (kernel_->ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("prepare the camera"));
        void* address = kernel_->map(fd_, buffer.length, long(buffer.m.offset));
        if (!address) throw PlatformError::fromErrno(errno, QStringLiteral("prepare the camera"));
        // Recorded before queueing, so release() also unmaps this buffer when a later step throws.
        buffers_.push_back({address, buffer.length});
        if (kernel_->ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) throw PlatformError::fromErrno(errno, QStringLiteral("prepare the camera"));
    }
}

void V4l2Capture::start(FrameHandler frame, FailureHandler failed)
{
    configure();
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (kernel_->ioctl(fd_, VIDIOC_STREAMON, &type) != 0) throw CameraError(CameraError::Kind::couldNotStart);
    streaming_ = true;
    // The handlers and the flag must be in place before the thread starts, as run() reads them
    // without a lock.
    frame_ = std::move(frame);
    failed_ = std::move(failed);
    stopping_ = false;
    thread_ = std::thread([this] {
        QThread::currentThread()->setObjectName(QStringLiteral("app.vesk.camera.capture"));
        run();
    });
}

void V4l2Capture::stop()
{
    stopping_ = true;
    // Joining comes before the stream is turned off, otherwise run() could meet the halted stream
    // and report it as a failure. The handlers run on this thread and so must not call stop().
    if (thread_.joinable()) thread_.join();
    if (streaming_) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        kernel_->ioctl(fd_, VIDIOC_STREAMOFF, &type);
        streaming_ = false;
    }
}

void V4l2Capture::release()
{
    for (const Buffer& buffer : buffers_) kernel_->unmap(buffer.address, buffer.length);
    buffers_.clear();
}

QImage V4l2Capture::picture(const Buffer& buffer, size_t used) const
{
    const auto* data = static_cast<const uchar*>(buffer.address);
    if (format_ == V4L2_PIX_FMT_MJPEG) {
        QImage image;
        // Compressed pictures vary in size, so the driver's byte count is used, capped at the
        // mapped length. One that cannot be decoded comes back null and run() skips it.
        if (!image.loadFromData(data, int(std::min(used, buffer.length)), "JPEG")) return {};
        return image.convertToFormat(QImage::Format_RGB32);
    }
    // fromYuyv() reads full rows, so a short picture is dropped: 1280 × 720 without padding needs
    // 2560 * 720 = 1843200 bytes.
    if (used < size_t(bytesPerLine_) * size_t(size_.height())) return {};
    return fromYuyv(data, size_, bytesPerLine_);
}

void V4l2Capture::run()
{
    const auto fail = [this](int error) {
        // waitReadable() also sets EIO or ENODEV when poll flags an error, so those end up as
        // disconnected.
        const bool gone = error == ENODEV || error == EIO || error == ENXIO;
        failed_(std::make_exception_ptr(CameraError(gone ? CameraError::Kind::disconnected : CameraError::Kind::stopped)));
    };
    while (!stopping_) {
        const int ready = kernel_->waitReadable(fd_, pollMilliseconds);
        if (ready == 0) continue;
        if (ready < 0) return fail(errno);
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (kernel_->ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
            // The node is opened non-blocking, so a buffer may be missing even after the wait;
            // that is no failure.
            if (errno == EAGAIN) continue;
            return fail(errno);
        }
        // Kernel times are on the monotonic clock, the host clock of every recorded time, when the flag says so.
        qint64 nanoseconds;
        if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) {
            // 2 s and 500 µs become 2000500000 ns.
            nanoseconds = qint64(buffer.timestamp.tv_sec) * 1000000000 + qint64(buffer.timestamp.tv_usec) * 1000;
        } else {
            // On Linux steady_clock reads the monotonic clock too, so these times stay comparable,
            // though they mark when the picture was fetched.
            nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        }
        // wanted() is asked last, only about buffers that are usable.
        if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR) && wanted(nanoseconds)) {
            const QImage image = picture(buffers_[buffer.index], buffer.bytesused);
            if (!image.isNull()) frame_(image, media::Time(nanoseconds, 1000000000));
        }
        // Skipped buffers go back as well, or the driver would soon have none left to fill. The
        // picture holds its own pixels by now, so this memory may be overwritten.
        if (kernel_->ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return fail(errno);
    }
}

} // namespace vesk
