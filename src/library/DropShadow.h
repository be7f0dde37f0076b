#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>

namespace vesk {

// The soft shadow a picture casts: its alpha blurred like a Gaussian with σ = blur / 2 (three box passes
// each way), tinted with a colour. Only the area the blur can reach around the picture is computed.
class DropShadow {
public:
    // `image` is the premultiplied ARGB32 shadow; `origin` is where its top-left corner lies relative to
    // the casting picture's top-left corner (before any shadow offset).
    struct Picture {
        QImage image;
        QPoint origin;
    };

    static Picture of(const QImage& layer, double blur, const QColor& color);
};

} // namespace vesk
