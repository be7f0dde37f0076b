/*
 * Lists the Video4Linux cameras and opens one by its id. Both available() and open() go through
 * discover(), which opens each node briefly, asks for its capabilities and closes it again. open()
 * then picks a node, opens it afresh and gives the descriptor to a V4l2Capture, which closes it
 * when destroyed.
 */
#include "platform/camera/V4l2CameraSystem.h"

#include "platform/camera/CameraError.h"
#include "platform/camera/V4l2Capture.h"

#include <cerrno>
#include <cstring>

#include <linux/videodev2.h>

namespace vesk {

namespace {

QString fieldText(const __u8* field, size_t size)
{
    // The field is a fixed array, so the length is bounded by its size in case no terminating zero
    // is present.
    return QString::fromUtf8(reinterpret_cast<const char*>(field), int(strnlen(reinterpret_cast<const char*>(field), size)));
}

bool isAccessError(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

V4l2CameraSystem::V4l2CameraSystem(std::shared_ptr<V4l2Kernel> kernel)
    : kernel_(std::move(kernel))
{
}

std::vector<V4l2CameraSystem::Node> V4l2CameraSystem::discover()
{
    std::vector<Node> found;
    for (const QString& path : kernel_->nodes()) {
        Node node;
        node.path = path;
        const QString stable = kernel_->stableName(path);
        const int fd = kernel_->open(path);
        if (fd < 0) {
            // Without access the node cannot say what it is; a metadata node's stable name tells it apart.
            const int error = errno;
            if (stable.endsWith(QStringLiteral("-index1"))) continue;
            node.openError = error;
            // The card name cannot be asked for here, so the id serves as the name too.
            node.choice = {stable.isEmpty() ? path : stable, stable.isEmpty() ? path : stable};
            found.push_back(node);
            continue;
        }
        v4l2_capability capability{};
        const bool answered = kernel_->ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0;
        kernel_->close(fd);
        if (!answered) continue;
        // With the flag set, capabilities covers the whole device and device_caps only this node.
        // Testing the former would let a webcam's metadata node pass as a camera.
        const __u32 caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
        if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) continue;
        const QString card = fieldText(capability.card, sizeof capability.card);
        const QString bus = fieldText(capability.bus_info, sizeof capability.bus_info);
        // open() compares stored ids with this text, so changing its form would make cameras
        // already chosen in the settings count as not connected.
        node.choice = {stable.isEmpty() ? bus + QLatin1Char(':') + card : stable, card.isEmpty() ? path : card};
        found.push_back(node);
    }
    return found;
}

std::vector<CameraDeviceChoice> V4l2CameraSystem::available()
{
    std::vector<CameraDeviceChoice> choices;
    for (const Node& node : discover()) choices.push_back(node.choice);
    return choices;
}

std::unique_ptr<CameraCapture> V4l2CameraSystem::open(const QString& deviceID)
{
    // The stored id only ever selects among the nodes found; it is never opened as a path itself.
    const std::vector<Node> nodes = discover();
    const Node* chosen = nullptr;
    for (const Node& node : nodes) {
        // An empty id takes the first node found; if two nodes share an id, the earlier one wins.
        if (deviceID.isEmpty() || node.choice.id == deviceID) {
            chosen = &node;
            break;
        }
    }
    if (!chosen) throw CameraError(CameraError::Kind::notConnected);
    const int fd = kernel_->open(chosen->path);
    if (fd < 0) {
        const int error = errno;
        if (isAccessError(error)) throw CameraError(CameraError::Kind::accessDenied);
        // The node may have vanished since discover() closed it, which is the same to the user as
        // a camera that was not found.
        if (error == ENOENT || error == ENODEV || error == ENXIO) throw CameraError(CameraError::Kind::notConnected);
        if (error == EBUSY) throw CameraError(CameraError::Kind::couldNotStart);
        throw PlatformError::fromErrno(error, QStringLiteral("open the camera %1").arg(chosen->path));
    }
    return std::make_unique<V4l2Capture>(kernel_, fd);
}

} // namespace vesk
