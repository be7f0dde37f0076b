#pragma once

#include <QImage>
#include <QPoint>

namespace vesk {

// The pointer's picture and where it is.
struct CursorImage {
    QImage image;      // premultiplied ARGB
    QPoint hotspot;    // inside image
    QPoint position;   // root pixels of the hot spot

    // Draws the pointer over an image whose top-left corner is at `origin` in root pixels.
    void paint(QImage& target, QPoint origin) const;
};

} // namespace vesk
