#include "editor/tools/ImageRegions.h"

#include "library/VeskError.h"

#include <QList>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace vesk {

namespace {

// The image in a 32-bit form whose pixels can be read as QRgb words; the pixels are shared when they
// already are.
QImage words(const QImage& image)
{
    if (image.height() > 0 && qint64(image.width()) * image.height() > ImageRegions::pixelLimit) {
        throw VeskError(QStringLiteral("Crop this image below 32 megapixels before using smart selection or erasing."));
    }
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: return image;
    default: break;
    }
    QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (converted.isNull()) throw VeskError(QStringLiteral("Could not read screenshot pixels."));
    return converted;
}

bool similar(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

// Linear blend of two pixels channel by channel; t is the weight of b.
QRgb blend(QRgb a, QRgb b, double t)
{
    const auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgba(mix(qRed(a), qRed(b)), mix(qGreen(a), qGreen(b)), mix(qBlue(a), qBlue(b)), mix(qAlpha(a), qAlpha(b)));
}

} // namespace

ImageRegions::Selection ImageRegions::select(const QImage& image, const QPointF& point, int tolerance)
{
    const QImage pixels = words(image);
    const int width = pixels.width();
    const int height = pixels.height();
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || point.x() < 0 || point.y() < 0 || point.x() >= width || point.y() >= height) {
        throw VeskError(QStringLiteral("Click inside the screenshot to select a flat-color area."));
    }
    const auto pixel = [&pixels](int x, int y) { return reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x]; };
    const QRgb seed = pixel(int(point.x()), int(point.y()));

    // Scan-line fill: each popped run is widened to its full span, then the rows above and below are queued.
    std::vector<bool> seen(size_t(width) * size_t(height), false);
    std::vector<QPoint> pending{QPoint(int(point.x()), int(point.y()))};
    int minX = width, minY = height, maxX = -1, maxY = -1;
    qint64 count = 0;
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        const size_t row = size_t(p.y()) * size_t(width);
        if (seen[row + size_t(p.x())] || !similar(pixel(p.x(), p.y()), seed, tolerance)) continue;
        int left = p.x();
        int right = p.x();
        while (left > 0 && !seen[row + size_t(left - 1)] && similar(pixel(left - 1, p.y()), seed, tolerance)) --left;
        while (right + 1 < width && !seen[row + size_t(right + 1)] && similar(pixel(right + 1, p.y()), seed, tolerance)) ++right;
        for (int x = left; x <= right; ++x) seen[row + size_t(x)] = true;
        count += right - left + 1;
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
        for (const int y : {p.y() - 1, p.y() + 1}) {
            if (y < 0 || y >= height) continue;
            const size_t next = size_t(y) * size_t(width);
            for (int x = left; x <= right; ++x) {
                // One seed per run of candidates is enough.
                if (!seen[next + size_t(x)] && (x == left || seen[next + size_t(x - 1)] || !similar(pixel(x - 1, y), seed, tolerance))) {
                    pending.emplace_back(x, y);
                }
            }
        }
    }
    return Selection{QRectF(minX, minY, maxX - minX + 1, maxY - minY + 1), count};
}

QImage ImageRegions::erase(const QImage& image, const QRectF& rect, const QList<QRectF>& protecting)
{
    const QImage source = words(image);
    const int width = source.width();
    const int height = source.height();
    const QRectF r = rect.normalized();
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width()) || !std::isfinite(r.height())) {
        throw VeskError(QStringLiteral("Drag around the object to erase."));
    }
    const int x0 = int(std::fmax(std::floor(r.x()), 0));
    const int y0 = int(std::fmax(std::floor(r.y()), 0));
    const int x1 = int(std::fmin(std::ceil(r.x() + r.width()), width));
    const int y1 = int(std::fmin(std::ceil(r.y() + r.height()), height));
    if (x1 - x0 < 2 || y1 - y0 < 2) throw VeskError(QStringLiteral("Select an area at least 2 × 2 pixels."));
    const bool hasLeft = x0 > 0, hasRight = x1 < width, hasTop = y0 > 0, hasBottom = y1 < height;
    if (!hasLeft && !hasRight && !hasTop && !hasBottom) throw VeskError(QStringLiteral("Drag around the object to erase."));

    QImage result = source.copy();
    if (result.isNull()) throw VeskError(QStringLiteral("Could not read screenshot pixels."));
    const auto at = [&source](int x, int y) { return reinterpret_cast<const QRgb*>(source.constScanLine(y))[x]; };
    const auto isProtected = [&protecting](int x, int y) {
        const QPointF centre(x + 0.5, y + 0.5);
        for (const QRectF& cover : protecting) {
            const QRectF c = cover.normalized();
            if (centre.x() >= c.left() && centre.x() < c.x() + c.width() && centre.y() >= c.top() && centre.y() < c.y() + c.height()) return true;
        }
        return false;
    };
    for (int y = y0; y < y1; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            if (isProtected(x, y)) continue;
            // Across the row between the columns left and right of the rectangle, and down the column
            // between the rows above and below it; where one side is missing the other is taken as is.
            const double across = double(x - x0 + 1) / (x1 - x0 + 1);
            const double down = double(y - y0 + 1) / (y1 - y0 + 1);
            std::optional<QRgb> horizontal;
            if (hasLeft && hasRight) horizontal = blend(at(x0 - 1, y), at(x1, y), across);
            else if (hasLeft || hasRight) horizontal = at(hasLeft ? x0 - 1 : x1, y);
            std::optional<QRgb> vertical;
            if (hasTop && hasBottom) vertical = blend(at(x, y0 - 1), at(x, y1), down);
            else if (hasTop || hasBottom) vertical = at(x, hasTop ? y0 - 1 : y1);
            row[x] = horizontal && vertical ? blend(*horizontal, *vertical, 0.5) : horizontal ? *horizontal : *vertical;
        }
    }
    return result;
}

} // namespace vesk
