#pragma once

#include "platform/camera/CameraCapture.h"
#include "platform/camera/V4l2Kernel.h"

#include <QSize>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vesk {

// One opened Video4Linux2 node streaming 1280 × 720 when the camera offers it, as Motion-JPEG (what USB
// webcams give at full rate) or else YUYV, converted to RGB pictures on the capture thread.
class V4l2Capture : public CameraCapture {
public:
    // Takes the open descriptor.
    V4l2Capture(std::shared_ptr<V4l2Kernel> kernel, int fd);
    ~V4l2Capture() override;

    void start(FrameHandler frame, FailureHandler failed) override;
    void stop() override;

private:
    struct Buffer {
        void* address = nullptr;
        size_t length = 0;
    };
    void configure();
    void run();
    QImage picture(const Buffer& buffer, size_t used) const;
    void release();

    std::shared_ptr<V4l2Kernel> kernel_;
    int fd_;
    quint32 format_ = 0;
    QSize size_;
    int bytesPerLine_ = 0;
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    FrameHandler frame_;
    FailureHandler failed_;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

} // namespace vesk
