#pragma once

#include <QImage>
#include <QRectF>

class QPainter;

namespace vesk {

// The soft drop shadow under the plain picture on the canvas (blur 14 points, 3 points down, black at
// 0.14). Blurring the whole picture on every frame would cost more than drawing it, so one small blurred
// square is kept per pixel ratio and stretched along the edges.
class CanvasShadow {
public:
    void draw(QPainter& painter, const QRectF& rect);

private:
    void makeTile(double ratio);

    QImage m_tile;
    double m_ratio = 0;
    int m_extent = 0; // how far the blur reaches, in device pixels
};

} // namespace vesk
