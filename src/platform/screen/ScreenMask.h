#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRegion>

namespace vesk {

// What a screen grab paints over before anything else is drawn into it, in root pixels: the background
// colour, or where a picture is given, that picture laid over the screen with its corner at `pictureOrigin`.
struct ScreenMask {
    QRegion region;
    QColor background = Qt::black;
    QImage picture;
    QPoint pictureOrigin;

    // Paints the mask over `image`, whose corner is at `origin` in root pixels. A region fill, no scaling.
    void apply(QImage& image, QPoint origin) const;
};

} // namespace vesk
