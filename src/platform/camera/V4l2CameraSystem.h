#pragma once

#include "platform/camera/CameraSystem.h"
#include "platform/camera/V4l2Kernel.h"

#include <memory>

namespace vesk {

// Cameras through Video4Linux2. A camera is a node that captures video by streaming (a webcam's metadata node
// is not one); its id is udev's stable link name, else its bus and card, so it survives re-plugging. The
// default camera is the first one. Listing only asks each node what it is; it never streams.
class V4l2CameraSystem : public CameraSystem {
public:
    explicit V4l2CameraSystem(std::shared_ptr<V4l2Kernel> kernel = std::make_shared<V4l2Kernel>());

    std::vector<CameraDeviceChoice> available() override;
    std::unique_ptr<CameraCapture> open(const QString& deviceID) override;

private:
    struct Node {
        QString path;
        CameraDeviceChoice choice;
        // The node could not be opened to ask; it is listed, and opening it reports why.
        int openError = 0;
    };
    std::vector<Node> discover();

    std::shared_ptr<V4l2Kernel> kernel_;
};

} // namespace vesk
