#pragma once

#include "recording/capture/CameraPosition.h"
#include "recording/capture/CameraShape.h"

#include <QByteArray>

namespace vesk {

// Where and how the camera picture sits in a recording.
struct CameraOverlayOptions {
    CameraPosition position = CameraPosition::bottomRight;
    CameraShape shape = CameraShape::circle;
    double size = 0.26;
    bool mirrored = true;

    bool operator==(const CameraOverlayOptions&) const = default;

    // JSON object with "position", "shape", "size", "mirrored" in this order. Encoding throws VeskError for
    // a size that is not finite; decoding throws VeskError unless all four keys are there with their types.
    QByteArray toJson() const;
    static CameraOverlayOptions fromJson(const QByteArray& bytes);
};

} // namespace vesk
