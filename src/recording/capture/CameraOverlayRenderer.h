#pragma once

#include "library/CameraOverlayOptions.h"

#include <QImage>
#include <QRect>

class QPainter;

namespace vesk {

// Draws the camera picture over screen pictures of one size: in the options' square, in their shape,
// aspect-filled, mirrored when asked, with a white outline min(W, H) × 0.002 pixels wide (at least 1). The
// shape and the outline are made once, for every picture drawn.
class CameraOverlayRenderer {
public:
    CameraOverlayRenderer(QSize size, const CameraOverlayOptions& options);

    // A null camera picture, or a square narrower than a pixel, gives the screen picture unchanged.
    static QImage compose(const QImage& screen, const QImage& camera, const CameraOverlayOptions& options);

    // The whole pixels of a screen picture that the drawing may change; empty when it changes none.
    QRect area() const { return area_; }
    // The size of camera picture that is drawn without scaling: the square's, in whole pixels. The middle
    // square of a camera picture scaled to it shows as the whole picture would.
    QSize cameraSize() const;
    // Draws through a painter whose coordinates are those of the screen picture, which may show only a part
    // of it; a camera picture of `cameraSize()` that is not shared is cut to the shape in place. Safe on
    // several threads at once.
    void draw(QPainter& painter, QImage camera) const;
    // A camera picture of `cameraSize()` cut to the shape (mirrored when asked), for drawShaped(): a camera's
    // picture shown on many screen pictures is cut once. A null picture for any other.
    QImage shaped(QImage camera) const;
    // Draws a picture shaped() made, as draw() would draw the camera picture it was made of.
    void drawShaped(QPainter& painter, const QImage& shaped) const;

private:
    // A picture of the square's size, drawn on whole pixels without scaling.
    bool fitsSquare(const QImage& camera) const;

    CameraOverlayOptions options_;
    QRectF square_;
    QRect area_;
    // The whole pixels under the square, and the camera's shape over them, white where it shows; the same
    // for a camera picture of `cameraSize()`, placed on whole pixels.
    QRect tile_;
    QImage shape_;
    QPoint placed_;
    QImage placedShape_;
    // The shape grown by the outline's width, white, over `area_`.
    QImage outline_;
};

} // namespace vesk
