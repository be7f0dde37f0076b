/*
 * Plain double arithmetic on points and rectangles, with no state between calls. The list
 * comparisons share one template that reaches the matching element comparison by overload.
 * Functions on optional rectangles give "no rectangle" its own answer before any arithmetic, so a
 * box of zero size still counts as a box. A reversed rectangle is straightened in inset and
 * containsHalfOpen, but united takes its edges as given.
 */
#include "editor/document/EditorGeometry.h"

#include <cmath>

namespace vesk::EditorGeometry {

bool finite(double value)
{
    return std::isfinite(value);
}

bool finite(const QPointF& point)
{
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

bool finite(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
}

// By the rules of floating-point comparison, a point with a NaN coordinate is not even the same as
// itself, while 0.0 and -0.0 match.
bool same(const QPointF& a, const QPointF& b)
{
    return a.x() == b.x() && a.y() == b.y();
}

bool same(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

template<typename T>
static bool sameLists(const QList<T>& a, const QList<T>& b)
{
    // Checked first because the loop indexes b with positions taken from a.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

bool same(const QList<QPointF>& a, const QList<QPointF>& b)
{
    return sameLists(a, b);
}

bool same(const QList<QRectF>& a, const QList<QRectF>& b)
{
    return sameLists(a, b);
}

QRectF spanned(const QPointF& a, const QPointF& b)
{
    // Corners (5, 2) and (1, 8) give origin (1, 2) and size 4 × 6, whichever comes first.
    return QRectF(std::fmin(a.x(), b.x()), std::fmin(a.y(), b.y()), std::fabs(b.x() - a.x()), std::fabs(b.y() - a.y()));
}

std::optional<QRectF> inset(const std::optional<QRectF>& rect, double dx, double dy)
{
    if (!rect) return std::nullopt;
    const QRectF r = rect->normalized();
    const double width = r.width() - 2 * dx;
    const double height = r.height() - 2 * dy;
    // Zero passes: a width of 10 inset by 5 leaves a zero-width box, and by 6 leaves none.
    if (width < 0 || height < 0) return std::nullopt;
    return QRectF(r.x() + dx, r.y() + dy, width, height);
}

bool containsHalfOpen(const std::optional<QRectF>& rect, const QPointF& point)
{
    if (!rect) return false;
    const QRectF r = rect->normalized();
    return point.x() >= r.left() && point.x() < r.x() + r.width() && point.y() >= r.top() && point.y() < r.y() + r.height();
}

std::optional<QRectF> united(const std::optional<QRectF>& a, const std::optional<QRectF>& b)
{
    if (!a) return b;
    if (!b) return a;
    const double left = std::fmin(a->left(), b->left());
    const double top = std::fmin(a->top(), b->top());
    // A zero-size box still stretches the result: 0...10 joined with an empty box at 20 spans
    // 0...20.
    const double right = std::fmax(a->x() + a->width(), b->x() + b->width());
    const double bottom = std::fmax(a->y() + a->height(), b->y() + b->height());
    return QRectF(left, top, right - left, bottom - top);
}

double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0;
    if (lengthSquared > 0) {
        // For the segment (0, 0) to (10, 0) and p (13, 4), t is 1.3, is cut to 1, and the distance
        // to the end is 5.
        t = ((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / lengthSquared;
        if (!(t >= 0)) t = 0;
        if (t > 1) t = 1;
    }
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

double nearest(double value)
{
    return std::round(value);
}

} // namespace vesk::EditorGeometry
