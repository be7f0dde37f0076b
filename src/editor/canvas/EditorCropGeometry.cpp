/*
 * Turns a freely drawn rectangle into a crop rectangle that lies inside given bounds, optionally
 * with a fixed width-to-height ratio. The rectangle is first snapped and clipped, then shrunk to
 * the ratio, and last placed around its old centre on whole pixels. Input that is not finite, a
 * bad ratio or an empty result gives no rectangle, which callers have to check. No state is kept
 * between calls.
 */
#include "editor/canvas/EditorCropGeometry.h"

#include "editor/document/EditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::EditorCropGeometry {

using EditorGeometry::finite;
using EditorGeometry::nearest;

namespace {

bool goodRatio(const std::optional<double>& ratio)
{
    // No ratio means a free shape and is fine; zero, negative, infinite and NaN ratios are
    // refused.
    return !ratio || (std::isfinite(*ratio) && *ratio > 0);
}

double clampInto(double value, double low, double high)
{
    // Unlike std::clamp this is defined for NaN, which becomes `low`, and for low above high,
    // which gives `high`.
    return std::fmin(std::fmax(value, low), high);
}

// A whole-pixel size of at least 1 × 1 within the limit, shaped by the ratio.
QSizeF sized(const QSizeF& size, const QSizeF& limit, const std::optional<double>& ratio)
{
    double w = std::fmax(size.width(), 1);
    double h = std::fmax(size.height(), 1);
    if (ratio) {
        // The ratio is width over height. 100 × 80 with ratio 2 and the same limit gives a height
        // of min(50, 80, 80, 50) = 50 and a width of 100.
        h = std::min({w / *ratio, h, limit.height(), limit.width() / *ratio});
        w = h * *ratio;
    }
    return QSizeF(std::fmin(std::fmax(nearest(w), 1), limit.width()), std::fmin(std::fmax(nearest(h), 1), limit.height()));
}

// A rectangle of exactly `size` whole pixels with its corner at `at` snapped to a pixel, pushed back
// inside the whole pixels of `bounds`.
std::optional<QRectF> placed(const QPointF& at, const QSizeF& size, const QRectF& bounds)
{
    // Rounds inwards, so bounds from 0.5 to 10.5 leave the pixels 1 to 10.
    const double left = std::ceil(bounds.left());
    const double top = std::ceil(bounds.top());
    const double right = std::floor(bounds.x() + bounds.width());
    const double bottom = std::floor(bounds.y() + bounds.height());
    if (!finite(bounds) || !(bounds.width() > 0) || !(bounds.height() > 0) || !(left < right) || !(top < bottom)) return std::nullopt;
    if (!finite(at)) return std::nullopt;
    const double w = size.width();
    const double h = size.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1 || h < 1 || w != std::floor(w) || h != std::floor(h)) return std::nullopt;
    // A size that doesn't fit is refused, not shrunk.
    if (w > right - left || h > bottom - top) return std::nullopt;
    // In bounds from 0 to 100, a width of 30 at 90 is pushed back to 70. The check above keeps the
    // result from passing the left edge.
    const double x = std::fmin(right - w, clampInto(nearest(at.x()), left, right));
    const double y = std::fmin(bottom - h, clampInto(nearest(at.y()), top, bottom));
    return QRectF(x, y, w, h);
}

} // namespace

std::optional<QRectF> bounded(const QRectF& rect, const QRectF& bounds)
{
    // A rectangle dragged up or left has a negative size; normalizing puts its corners in order.
    const QRectF r = rect.normalized();
    const double maxX = r.x() + r.width();
    const double maxY = r.y() + r.height();
    if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(maxX) || !std::isfinite(maxY)
        || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height())) {
        return std::nullopt;
    }
    const double bx1 = bounds.x() + bounds.width();
    const double by1 = bounds.y() + bounds.height();
    // Each edge is clipped by itself, so an overhang is cut off, not shifted: -5 to 15 in bounds
    // from 0 to 100 becomes 0 to 15.
    const double x0 = clampInto(nearest(r.x()), bounds.x(), bx1);
    const double y0 = clampInto(nearest(r.y()), bounds.y(), by1);
    const double x1 = clampInto(nearest(maxX), bounds.x(), bx1);
    const double y1 = clampInto(nearest(maxY), bounds.y(), by1);
    // A rectangle outside the bounds, or one that collapses in snapping, ends here.
    if (!(x0 < x1) || !(y0 < y1)) return std::nullopt;
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

std::optional<QRectF> fitted(const QRectF& rect, const QRectF& bounds, std::optional<double> ratio)
{
    if (!goodRatio(ratio)) return std::nullopt;
    const auto r = bounded(rect, bounds);
    if (!r) return std::nullopt;
    // The clipped size is its own limit, so the ratio can only shrink it: 100 × 80 at the origin
    // with ratio 2 becomes 100 × 50 at y 15.
    const QSizeF s = sized(r->size(), r->size(), ratio);
    return placed(QPointF(r->center().x() - s.width() / 2, r->center().y() - s.height() / 2), s, bounds);
}

} // namespace vesk::EditorCropGeometry
