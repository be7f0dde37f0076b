#pragma once

#include "library/CameraOverlayOptions.h"

#include <QImage>

namespace vesk {

// Draws the camera picture over a screen picture: in the options' square, in their shape, aspect-filled,
// mirrored when asked, with a white outline min(W, H) × 0.002 pixels wide (at least 1).
class CameraOverlayRenderer {
public:
    // A null camera picture, or a square narrower than a pixel, gives the screen picture unchanged.
    static QImage compose(const QImage& screen, const QImage& camera, const CameraOverlayOptions& options);
};

} // namespace vesk
