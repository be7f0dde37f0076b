#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

namespace vesk {

// The soft shadow a picture casts: its alpha blurred like a Gaussian with σ = blur / 2 (three box passes
// each way), tinted with a colour. Only the area the blur can reach around the picture is computed.
class DropShadow {
public:
    // Blends onto `canvas` (premultiplied ARGB32) the shadow of `layer`, which the caller draws afterwards
    // with its top-left corner at `position`; the shadow falls `offset` away from it. Parts beyond the
    // canvas, and parts the layer will hide, are left out.
    static void draw(QImage& canvas, const QImage& layer, QPoint position, QPoint offset, double blur,
                     const QColor& color);
};

} // namespace vesk
