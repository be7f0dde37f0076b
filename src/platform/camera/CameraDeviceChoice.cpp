/*
 * Passes the request for the camera list on to the platform's camera system.
 */
#include "platform/camera/CameraDeviceChoice.h"

#include "platform/Platform.h"
#include "platform/camera/CameraSystem.h"

namespace vesk {

std::vector<CameraDeviceChoice> CameraDeviceChoice::available()
{
    return Platform::cameras()->available();
}

} // namespace vesk
