#pragma once

#include <QList>
#include <QRectF>

class QPainter;

namespace vesk {

struct Annotation;

// Draws a magnified callout: an enlarged copy of the pixels around its source inside the ellipse of its
// rectangle, joined to the source by a thin line and a dot when the source lies outside.
class MagnifiedCallout {
public:
    // The painter draws on the bitmap being rendered, its transform mapping image pixels (top-left origin)
    // onto it; `width` and `height` are the image size. Pixels under `redactions` (image pixels) are shown
    // black in the lens, whatever was drawn over them.
    static void draw(const Annotation& annotation, QPainter& painter, int width, int height,
                     const QList<QRectF>& redactions);
};

} // namespace vesk
