/*
 * Computes crop rectangles for drawing, resizing and fitting, and answers none when the input is
 * unusable or no room is left. Input is first checked for finite numbers and a usable ratio, then
 * snapped to whole pixels inside the bounds. The size is settled by one shared helper that applies
 * the ratio and the available room, and the rectangle is then set against the corner, edge or
 * centre that has to stay put. Corner handles reuse the drag computation, while edges and fitting
 * place the sized result themselves.
 */
#include "editor/document/EditorCropGeometry.h"

#include "capture/CaptureSelectionGeometry.h"
#include "editor/document/EditorGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::EditorCropGeometry {

using EditorGeometry::finite;
using EditorGeometry::nearest;

namespace {

// A missing ratio is fine and means a free shape. Zero, negative, infinite and NaN values are
// turned away here because the later steps divide by the ratio.
bool goodRatio(const std::optional<double>& ratio)
{
    return !ratio || (std::isfinite(*ratio) && *ratio > 0);
}

// Unlike std::clamp, this stays defined when low exceeds high (the answer is high), and a NaN
// value becomes low.
double clampInto(double value, double low, double high)
{
    return std::fmin(std::fmax(value, low), high);
}

double maxX(const QRectF& r) { return r.x() + r.width(); }
double maxY(const QRectF& r) { return r.y() + r.height(); }

// A whole-pixel size of at least 1 × 1 within the limit, shaped by the ratio. Each side is rounded on its
// own, so a ratio holds to the nearest pixel only.
QSizeF sized(const QSizeF& size, const QSizeF& limit, const std::optional<double>& ratio)
{
    double w = std::fmax(size.width(), 1);
    double h = std::fmax(size.height(), 1);
    if (ratio) {
        // The smallest of four heights wins: the one the width asks for, the requested one, the
        // room's, and the one the room's width allows. For 400 × 300 in a 200 × 500 room at ratio
        // 2 these are 200, 300, 500 and 100, giving 200 × 100.
        h = std::min({w / *ratio, h, limit.height(), limit.width() / *ratio});
        w = h * *ratio;
    }
    // Rounding can bring a thin side down to 0 or push one past the room, so both limits are
    // applied again afterwards.
    return QSizeF(std::fmin(std::fmax(nearest(w), 1), limit.width()), std::fmin(std::fmax(nearest(h), 1), limit.height()));
}

std::optional<QRectF> placed(const QPointF& at, const QSizeF& size, const QRectF& bounds)
{
    return CaptureSelectionGeometry::fixed(at, size, bounds, 1);
}

} // namespace

std::optional<QRectF> bounded(const QRectF& rect, const QRectF& bounds)
{
    const QRectF r = rect.normalized();
    // The far edges are tested as sums, which also catches a position and size that are finite but
    // overflow when added.
    if (!finite(r.x()) || !finite(r.y()) || !finite(maxX(r)) || !finite(maxY(r)) || !finite(bounds.width()) || !finite(bounds.height())) {
        return std::nullopt;
    }
    // Edges are rounded one by one and the size follows from them: x from 10.4 to 20.6 becomes 10
    // to 21, so 11 wide.
    const double x0 = clampInto(nearest(r.x()), bounds.x(), maxX(bounds));
    const double y0 = clampInto(nearest(r.y()), bounds.y(), maxY(bounds));
    const double x1 = clampInto(nearest(maxX(r)), bounds.x(), maxX(bounds));
    const double y1 = clampInto(nearest(maxY(r)), bounds.y(), maxY(bounds));
    // A rectangle wholly outside the bounds has both edges clamped to the same side and ends here
    // with no width or height.
    if (!(x0 < x1) || !(y0 < y1)) return std::nullopt;
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

std::optional<QRectF> dragged(const QPointF& anchor, const QPointF& point, const QRectF& bounds, std::optional<double> ratio)
{
    if (!goodRatio(ratio) || !finite(anchor) || !finite(point)) return std::nullopt;
    // The anchor is snapped and pulled inside first, because the room on each side is measured
    // from where the rectangle really starts.
    const QPointF a(clampInto(nearest(anchor.x()), bounds.x(), maxX(bounds)), clampInto(nearest(anchor.y()), bounds.y(), maxY(bounds)));
    const bool rightward = point.x() >= a.x();
    const bool downward = point.y() >= a.y();
    const double roomX = rightward ? maxX(bounds) - a.x() : a.x() - bounds.x();
    const double roomY = downward ? maxY(bounds) - a.y() : a.y() - bounds.y();
    if (roomX < 1 || roomY < 1) return std::nullopt;
    const double dx = std::fabs(point.x() - a.x());
    const double dy = std::fabs(point.y() - a.y());
    // Less than a pixel on both axes is not a drag. A pixel on one axis is enough, as sized()
    // raises the other side to 1.
    if (dx < 1 && dy < 1) return std::nullopt;
    QSizeF requested(dx, dy);
    if (ratio) {
        // The rectangle reaches the pointer on at least one axis.
        const double h = std::fmax(dy, dx / *ratio);
        // Dragging 100 across and 20 down at ratio 2 asks for height max(20, 50) = 50, so 100 ×
        // 50; sized() then cuts it to the room.
        requested = QSizeF(h * *ratio, h);
    }
    const QSizeF s = sized(requested, QSizeF(roomX, roomY), ratio);
    // The anchor corner stays fixed. When dragging left or up, the origin is stepped back by the
    // final size, not set to the pointer.
    return QRectF(rightward ? a.x() : a.x() - s.width(), downward ? a.y() : a.y() - s.height(), s.width(), s.height());
}

std::optional<QRectF> resized(const QRectF& rect, CropHandle handle, const QPointF& point, const QRectF& bounds,
                              std::optional<double> ratio)
{
    if (!goodRatio(ratio)) return std::nullopt;
    const auto bound = bounded(rect, bounds);
    if (!bound || !finite(point)) return std::nullopt;
    const QRectF r = *bound;

    // Redraws from the corner opposite the handle; the two flags say whether that fixed corner is
    // on the left and at the top.
    const auto corner = [&](bool fixedLeft, bool fixedTop) {
        // The pointer stays a pixel beyond the fixed corner, so the rectangle never flips.
        const double fx = fixedLeft ? r.x() : maxX(r);
        const double fy = fixedTop ? r.y() : maxY(r);
        const double x = fixedLeft ? std::fmax(point.x(), fx + 1) : std::fmin(point.x(), fx - 1);
        const double y = fixedTop ? std::fmax(point.y(), fy + 1) : std::fmin(point.y(), fy - 1);
        return dragged(QPointF(fx, fy), QPointF(x, y), bounds, ratio);
    };
    // An edge moves alone; with a ratio the other axis grows symmetrically around the old centre.
    const auto vertical = [&](double height, double room, bool keepBottom) {
        // With a ratio, the width may reach twice the distance from the centre to the nearer side,
        // so that growth stays symmetric. With bounds 0 to 100 and the centre at 30, that is 60.
        const QSizeF s = ratio ? sized(QSizeF(height * *ratio, height),
                                       QSizeF(2 * std::fmin(r.center().x() - bounds.x(), maxX(bounds) - r.center().x()), room), ratio)
                               : sized(QSizeF(r.width(), height), QSizeF(bounds.width(), room), ratio);
        return placed(QPointF(nearest(r.center().x() - s.width() / 2), keepBottom ? maxY(r) - s.height() : r.y()), s, bounds);
    };
    const auto horizontal = [&](double width, double room, bool keepRight) {
        const QSizeF s = ratio ? sized(QSizeF(width, width / *ratio),
                                       QSizeF(room, 2 * std::fmin(r.center().y() - bounds.y(), maxY(bounds) - r.center().y())), ratio)
                               : sized(QSizeF(width, r.height()), QSizeF(room, bounds.height()), ratio);
        return placed(QPointF(keepRight ? maxX(r) - s.width() : r.x(), nearest(r.center().y() - s.height() / 2)), s, bounds);
    };

    switch (handle) {
    case CropHandle::topLeft: return corner(false, false);
    case CropHandle::topRight: return corner(true, false);
    case CropHandle::bottomRight: return corner(true, true);
    case CropHandle::bottomLeft: return corner(false, true);
    // The height runs from the fixed bottom edge up to the pointer and is at least 1, so dragging
    // past that edge leaves a thin rectangle instead of flipping it.
    case CropHandle::top: return vertical(std::fmax(maxY(r) - point.y(), 1), maxY(r) - bounds.y(), true);
    case CropHandle::bottom: return vertical(std::fmax(point.y() - r.y(), 1), maxY(bounds) - r.y(), false);
    case CropHandle::left: return horizontal(std::fmax(maxX(r) - point.x(), 1), maxX(r) - bounds.x(), true);
    case CropHandle::right: return horizontal(std::fmax(point.x() - r.x(), 1), maxX(bounds) - r.x(), false);
    }
    return std::nullopt;
}

std::optional<QRectF> fitted(const QRectF& rect, const QRectF& bounds, std::optional<double> ratio)
{
    if (!goodRatio(ratio)) return std::nullopt;
    const auto r = bounded(rect, bounds);
    if (!r) return std::nullopt;
    // The rectangle is both the request and the limit, so the result cannot outgrow it: 300 × 200
    // at ratio 1 becomes 200 × 200.
    const QSizeF s = sized(r->size(), r->size(), ratio);
    return placed(QPointF(r->center().x() - s.width() / 2, r->center().y() - s.height() / 2), s, bounds);
}

} // namespace vesk::EditorCropGeometry
