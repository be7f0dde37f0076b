#pragma once

#include "platform/camera/CameraCapture.h"
#include "platform/camera/CameraDeviceChoice.h"

#include <memory>
#include <vector>

namespace vesk {

// The cameras of this computer.
class CameraSystem {
public:
    virtual ~CameraSystem() = default;

    // The cameras present now, in discovery order, never sorted or de-duplicated. Never streams, never fails.
    virtual std::vector<CameraDeviceChoice> available() = 0;
    // Opens the camera with this id (empty: the default camera) without streaming. Throws `CameraError`s:
    // access, not connected; or the system's error.
    virtual std::unique_ptr<CameraCapture> open(const QString& deviceID) = 0;
};

} // namespace vesk
