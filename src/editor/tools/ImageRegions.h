#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace vesk {

// Flat-colour selection and object erase on screenshot pixels, in image pixels with a top-left origin.
// Both are pure, safe off the main thread and refuse images above 32 megapixels; failures are VeskError
// sentences, and CancellationError is thrown once `cancelled` answers true at one of the check points.
class ImageRegions {
public:
    // The connected area of flat colour that a selection found.
    struct Selection {
        QRectF bounds;
        qint64 pixelCount = 0;

        bool operator==(const Selection&) const = default;
    };

    static constexpr qint64 pixelLimit = 32'000'000;

    // The four-connected area around the point whose premultiplied RGBA bytes each differ from the clicked
    // pixel's by at most `tolerance` (clamped to 0...64). Every pixel is compared with the clicked one, so
    // the area cannot drift along a gradient.
    static Selection select(const QImage& image, const QPointF& point, int tolerance,
                            const std::function<bool()>& cancelled = {});

    // A copy of the image whose rectangle is refilled with a colour plane fitted to the background rings
    // just outside it. Pixels inside the protected rectangles are never sampled and never written.
    static QImage erase(const QImage& image, const QRectF& rect, const QList<QRectF>& protecting,
                        const std::function<bool()>& cancelled = {});
};

} // namespace vesk
