#pragma once

#include "library/CameraPosition.h"
#include "library/CameraShape.h"
#include "library/Json.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

namespace vesk {

// Where and how the camera picture sits in a recording.
struct CameraOverlayOptions {
    CameraPosition position = CameraPosition::bottomRight;
    CameraShape shape = CameraShape::circle;
    // Side of the square as a fraction of the frame's shorter edge; stored as given, clamped only when placed.
    double size = 0.26;
    bool mirrored = true;

    bool operator==(const CameraOverlayOptions&) const = default;

    // The camera square in a frame of this pixel size, with the origin at the frame's bottom-left corner and y
    // growing upwards. Whole-pixel side, fractional margin, not clipped; the zero rectangle for an unusable frame.
    // Every drawer, mask and hit test of the camera square goes through here so they all agree.
    QRectF rect(QSizeF frame) const;
    // The same square measured from the frame's top-left corner, as QImage and QPainter draw.
    QRectF topLeftRect(QSizeF frame) const;

    // A keyed object with "position", "shape", "size", "mirrored", all required when read; no range checks.
    Json::Ordered toJson() const;
    static CameraOverlayOptions fromJson(const Json::Ordered& object);

    // The same object as JSON text, as the settings store it. Encoding throws VeskError for a size that is not
    // finite; decoding throws VeskError unless all four keys are there with their types.
    QByteArray encoded() const;
    static CameraOverlayOptions decode(const QByteArray& bytes);
};

} // namespace vesk
