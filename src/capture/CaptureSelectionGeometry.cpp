/*
 * Converts rectangles and positions from points into whole pixels by multiplying with a scale.
 * Rectangles shrink inward, so no partly covered pixel gets in, while single positions go to the
 * nearest pixel and are then clamped. Placing a fixed size starts from the inward-snapped area and
 * divides by the scale at the end, back into points.
 */
#include "capture/CaptureSelectionGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::CaptureSelectionGeometry {

namespace {

bool finite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

double clamped(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

} // namespace

double nearest(double value)
{
    return std::round(value);
}

std::optional<QRectF> pixels(const QRectF& rect, double scale)
{
    if (!std::isfinite(scale) || scale <= 0) return std::nullopt;
    if (!finite(rect.topLeft()) || !finite(rect.bottomRight())) return std::nullopt;
    if (!(rect.width() > 0) || !(rect.height() > 0)) return std::nullopt;
    // Low edges round up and high edges down: at scale 1.5, points 1 to 5 become 1.5 to 7.5 and
    // end as pixels 2 to 7.
    const double left = std::ceil(scale * rect.left());
    const double top = std::ceil(scale * rect.top());
    const double right = std::floor(scale * rect.right());
    const double bottom = std::floor(scale * rect.bottom());
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) || !std::isfinite(bottom))
        return std::nullopt;
    if (!(left < right) || !(top < bottom)) return std::nullopt;
    return QRectF(left, top, right - left, bottom - top);
}

std::optional<QRectF> fixed(const QPointF& at, const QSizeF& size, const QRectF& rect, double scale)
{
    const auto area = pixels(rect, scale);
    if (!area || !finite(at)) return std::nullopt;
    const double x0 = clamped(nearest(scale * at.x()), area->left(), area->right());
    const double y0 = clamped(nearest(scale * at.y()), area->top(), area->bottom());
    const double width = size.width();
    const double height = size.height();
    const auto whole = [](double v) { return std::isfinite(v) && v >= 1 && std::floor(v) == v; };
    if (!whole(width) || !whole(height)) return std::nullopt;
    if (width > area->width() || height > area->height()) return std::nullopt;
    // Moves the rectangle instead of shrinking it: with the area ending at 100, a width of 30
    // asked for at 90 starts at 70. The width check above keeps this from passing the left edge.
    const double x = std::min(area->right() - width, x0);
    const double y = std::min(area->bottom() - height, y0);
    return QRectF(x / scale, y / scale, width / scale, height / scale);
}

std::optional<QPointF> point(const QPointF& p, const QRectF& area, double scale)
{
    if (!finite(p)) return std::nullopt;
    return QPointF(clamped(nearest(p.x() * scale), area.left(), area.right()),
                   clamped(nearest(p.y() * scale), area.top(), area.bottom()));
}

} // namespace vesk::CaptureSelectionGeometry
