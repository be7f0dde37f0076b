/*
 * Collects the left, centre and right of each rectangle as vertical guides and the top, centre and
 * bottom as horizontal ones, then answers snapping queries from the two sorted lists. The lists
 * are filled in the constructor and only read afterwards, so a change to the marks needs a new
 * index. All queries go through nearest(), which relies on the sorting. They hand out copies of
 * the guides, widened to reach the snapped shape, and so leave the index unchanged.
 */
#include "editor/document/AnnotationGuideIndex.h"

#include "editor/document/Annotation.h"
#include "editor/document/EditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace vesk {

using namespace EditorGeometry;

namespace {

constexpr double snapPoints = 6;

// Zero width or height is allowed, so a perfectly level or upright line still gives guides. NaN
// has to be kept out because it would break the ordering of the maps built from these positions.
bool valid(const QRectF& rect)
{
    return finite(rect) && rect.width() >= 0 && rect.height() >= 0;
}

bool goodScale(double scale)
{
    return std::isfinite(scale) && scale > 0;
}

double coordinate(const QPointF& point, AnnotationGuideIndex::Axis axis)
{
    return axis == AnnotationGuideIndex::Axis::x ? point.x() : point.y();
}

// Widens a guide along the other axis to cover [low, high].
void widen(AnnotationGuideIndex::Guide& guide, double low, double high)
{
    guide.lower = std::fmin(guide.lower, low);
    guide.upper = std::fmax(guide.upper, high);
}

// A guide at a fixed x is a vertical line, so its span takes the rectangle's top and bottom; a
// guide at a fixed y takes left and right.
void widenTo(AnnotationGuideIndex::Guide& guide, const QRectF& rect)
{
    if (guide.axis == AnnotationGuideIndex::Axis::x) {
        widen(guide, rect.top(), rect.y() + rect.height());
    } else {
        widen(guide, rect.left(), rect.x() + rect.width());
    }
}

// Leaving out a mark that is being moved keeps it from snapping to its own old edges. Marks
// without selection bounds add nothing.
QList<QRectF> referencesOf(const QList<Annotation>& annotations, const std::optional<QUuid>& excluding)
{
    QList<QRectF> references;
    for (const Annotation& mark : annotations) {
        if ((excluding && mark.id == *excluding) || !finite(mark.start) || !finite(mark.end)) continue;
        if (const auto bounds = mark.selectionBounds()) references.append(*bounds);
    }
    return references;
}

} // namespace

AnnotationGuideIndex::AnnotationGuideIndex(const QRectF& bounds, const QList<QRectF>& references)
    : m_bounds(bounds)
{
    std::map<double, Guide> xs;
    std::map<double, Guide> ys;
    // Rectangles that share a position share one guide: left edges at 40 spanning 0 to 10 and 50
    // to 80 merge into a guide at 40 from 0 to 80. The positions must be exactly equal; close ones
    // stay separate.
    const auto add = [](std::map<double, Guide>& guides, Axis axis, double position, double low, double high) {
        const auto [found, inserted] = guides.try_emplace(position, Guide{axis, position, low, high});
        if (!inserted) widen(found->second, low, high);
    };
    QList<QRectF> rects{bounds};
    rects.append(references);
    for (const QRectF& rect : rects) {
        if (!valid(rect)) continue;
        const double right = rect.x() + rect.width();
        const double bottom = rect.y() + rect.height();
        for (double x : {rect.center().x(), rect.left(), right}) add(xs, Axis::x, x, rect.top(), bottom);
        for (double y : {rect.center().y(), rect.top(), bottom}) add(ys, Axis::y, y, rect.left(), right);
    }
    // A std::map is walked in ascending key order, so both lists come out sorted as the binary
    // search in nearest() needs.
    for (const auto& [position, guide] : ys) m_horizontal.append(guide);
    for (const auto& [position, guide] : xs) m_vertical.append(guide);
}

AnnotationGuideIndex::AnnotationGuideIndex(const QRectF& bounds, const QList<Annotation>& annotations, const std::optional<QUuid>& excluding)
    : AnnotationGuideIndex(bounds, referencesOf(annotations, excluding))
{
}

std::optional<AnnotationGuideIndex::Guide> AnnotationGuideIndex::nearest(double value, Axis axis, double tolerance) const
{
    if (!std::isfinite(value) || !std::isfinite(tolerance) || tolerance < 0) return std::nullopt;
    const QList<Guide>& guides = axis == Axis::x ? m_vertical : m_horizontal;
    // Finds the first guide at or after the value. The closest guide is either that one or the one
    // just before it, so two candidates are enough.
    const auto after = std::lower_bound(guides.begin(), guides.end(), value, [](const Guide& g, double v) { return g.position < v; });
    std::optional<Guide> best;
    double bestDistance = 0;
    const auto consider = [&](const Guide& guide) {
        const double distance = std::fabs(guide.position - value);
        if (distance > tolerance) return;
        // The strict comparison keeps the lower guide on a tie: for guides at 10 and 20 and a
        // value of 15, the one at 10 wins if the tolerance reaches it.
        if (!best || distance < bestDistance) {
            best = guide;
            bestDistance = distance;
        }
    };
    if (after != guides.begin()) consider(*(after - 1));
    if (after != guides.end()) consider(*after);
    return best;
}

AnnotationGuideIndex::Result AnnotationGuideIndex::moving(const QRectF& rect, double scale) const
{
    if (!valid(rect) || !goodScale(scale)) return Result{rect.topLeft(), {}};
    // Dividing by the scale keeps the pull equal on screen: 12 image pixels at scale 0.5, 3 at
    // scale 2.
    const double tolerance = snapPoints / scale;
    QList<Guide> guides;
    double offsets[2] = {0, 0};
    for (Axis axis : {Axis::x, Axis::y}) {
        const bool isX = axis == Axis::x;
        const double min = isX ? rect.left() : rect.top();
        const double max = min + (isX ? rect.width() : rect.height());
        std::optional<Guide> hit;
        double hitOffset = 0;
        // The smallest shift wins, and the centre, tried first, wins ties. For a rectangle from 97
        // to 147 with guides at 100 and 146, the left edge would shift by +3 and the right by -1,
        // so it moves by -1.
        for (double tried : {isX ? rect.center().x() : rect.center().y(), min, max}) {
            const auto guide = nearest(tried, axis, tolerance);
            if (!guide) continue;
            const double offset = guide->position - tried;
            if (!hit || std::fabs(offset) < std::fabs(hitOffset)) {
                hit = guide;
                hitOffset = offset;
            }
        }
        if (hit) {
            offsets[isX ? 0 : 1] = hitOffset;
            guides.append(*hit);
        }
    }
    // The guides are widened after both axes are settled, because a shift along one axis changes
    // the span needed by the guide of the other.
    const QRectF moved = rect.translated(offsets[0], offsets[1]);
    for (Guide& guide : guides) widenTo(guide, moved);
    return Result{moved.topLeft(), guides};
}

AnnotationGuideIndex::Result AnnotationGuideIndex::point(const QPointF& p, double scale, const std::optional<QPointF>& constrainedFrom,
                                                         const QList<Axis>& axes) const
{
    if (!finite(p) || !goodScale(scale)) return Result{p, {}};
    const double tolerance = snapPoints / scale;
    QPointF answer = p;
    if (!constrainedFrom) {
        for (Axis axis : {Axis::x, Axis::y}) {
            if (!axes.contains(axis)) continue;
            // Without an anchor the axes snap independently, so a point near a crossing of two
            // guides lands on both.
            if (const auto guide = nearest(coordinate(p, axis), axis, tolerance)) {
                (axis == Axis::x ? answer.rx() : answer.ry()) = guide->position;
            }
        }
    } else {
        const QPointF anchor = *constrainedFrom;
        const QPointF d = p - anchor;
        std::optional<QPointF> kept;
        double keptDistance = 0;
        for (Axis axis : axes) {
            const double along = coordinate(d, axis);
            // A line running almost parallel to the guide has no useful crossing, and the division
            // below would blow up.
            if (std::fabs(along) <= 0.000001) continue;
            const auto guide = nearest(coordinate(p, axis), axis, tolerance);
            if (!guide) continue;
            // Finds where the line from the anchor crosses the guide. With the anchor at (0, 0),
            // the point at (98, 49) and a guide at x = 100, t is 100 / 98 and the answer is (100,
            // 50).
            const double t = (guide->position - coordinate(anchor, axis)) / along;
            const QPointF q = anchor + t * d;
            const double distance = std::hypot(q.x() - p.x(), q.y() - p.y());
            // A negative t lies behind the anchor. The distance is checked again because a shallow
            // line can cross a nearby guide far away: from (0, 0) through (100, 1), a guide at y =
            // 3 is 2 away from the point but is crossed at (300, 3).
            if (t < 0 || distance > tolerance) continue;
            if (!kept || distance < keptDistance) {
                kept = q;
                keptDistance = distance;
            }
        }
        if (kept) answer = *kept;
    }
    // The guides are looked up afresh at the final point, so one that it meets without having
    // snapped to it is shown too.
    return Result{answer, matching(answer, QRectF(answer, QSizeF(0, 0)), axes)};
}

QList<AnnotationGuideIndex::Guide> AnnotationGuideIndex::matching(const QPointF& p, const QRectF& span, const QList<Axis>& axes) const
{
    QList<Guide> found;
    for (Axis axis : axes) {
        // The tiny tolerance absorbs the rounding left by the crossing computed in point().
        auto guide = nearest(coordinate(p, axis), axis, 0.00001);
        if (!guide) continue;
        widenTo(*guide, span);
        found.append(*guide);
    }
    return found;
}

} // namespace vesk
