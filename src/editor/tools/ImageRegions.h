#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace vesk {

// Flat-colour selection and object erase on screenshot pixels. Both are safe off the main thread and
// refuse images above 32 megapixels; failures are VeskError sentences.
class ImageRegions {
public:
    // The connected area of similar colour that a selection found.
    struct Selection {
        QRectF bounds;
        qint64 pixelCount = 0;
    };

    static constexpr qint64 pixelLimit = 32'000'000;

    // The four-connected area around the point whose pixels differ from the clicked one by at most
    // `tolerance` (0...64) in every channel.
    static Selection select(const QImage& image, const QPointF& point, int tolerance);
    // A copy of the image whose rectangle is refilled from the pixels around it, blending the columns left
    // and right with the rows above and below; pixels inside the protected rectangles keep their value.
    static QImage erase(const QImage& image, const QRectF& rect, const QList<QRectF>& protecting);
};

} // namespace vesk
