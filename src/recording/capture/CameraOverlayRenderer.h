#pragma once

#include "library/CameraOverlayOptions.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace vesk {

// Draws the camera picture over a screen picture: in the options' square, in their shape, aspect-filled,
// mirrored when asked, with a white outline min(W, H) × 0.002 pixels wide (at least 1).
class CameraOverlayRenderer {
public:
    // A null camera picture, or a square narrower than a pixel, gives the screen picture unchanged.
    static QImage compose(const QImage& screen, const QImage& camera, const CameraOverlayOptions& options);
    // The same drawing through a painter whose coordinates are those of a screen picture of `size`, which may
    // show only a part of it.
    static void draw(QPainter& painter, QSize size, const QImage& camera, const CameraOverlayOptions& options);
    // The whole pixels of a screen picture of `size` that the drawing may change; empty when it changes none.
    static QRect area(QSize size, const CameraOverlayOptions& options);
};

} // namespace vesk
