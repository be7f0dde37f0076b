/*
 * Turns each kind of camera failure into the one sentence the user reads. The constructor hands
 * that sentence to PlatformError and keeps the kind beside it, so a caller can branch on the kind
 * without comparing text.
 */
#include "platform/camera/CameraError.h"

namespace vesk {

CameraError::CameraError(Kind kind)
    : PlatformError(sentence(kind))
    , kind_(kind)
{
}

QString CameraError::sentence(Kind kind)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point at
    // a kind added without a sentence.
    switch (kind) {
    case Kind::accessDenied:
        return QStringLiteral("Allow Vesk to use your camera (your user needs access to the video device), or turn off "
                              "the camera overlay.");
    case Kind::notConnected:
        return QStringLiteral("The selected camera is not connected. Choose a camera in Settings → Recording.");
    case Kind::notAvailable:
        return QStringLiteral("This camera is not available to Vesk.");
    case Kind::noVideoFrames:
        return QStringLiteral("This camera cannot provide video frames.");
    case Kind::couldNotStart:
        return QStringLiteral("The camera could not start. It may be in use by another app.");
    case Kind::stopped:
        return QStringLiteral("The camera stopped unexpectedly.");
    case Kind::disconnected:
        return QStringLiteral("The camera was disconnected. The screen recording will be preserved.");
    case Kind::interrupted:
        return QStringLiteral("Camera access was interrupted. The screen recording will be preserved.");
    }
    // Reached only by a value outside the enum.
    return {};
}

} // namespace vesk
