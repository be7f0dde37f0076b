#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

namespace vesk {

// The soft shadow a picture casts: its alpha blurred like a Gaussian with σ = blur / 2 (three box passes
// each way), tinted with a colour. Only the area the blur can reach around the picture is computed.
class DropShadow {
public:
    // Blends the shadow of `layer` over `canvas` (premultiplied ARGB32), as cast by the layer with its
    // top-left corner at `at`; parts beyond the canvas are left out.
    static void draw(QImage& canvas, const QImage& layer, QPoint at, double blur, const QColor& color);
};

} // namespace vesk
