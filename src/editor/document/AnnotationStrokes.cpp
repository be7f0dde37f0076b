/*
 * Builds painter paths for arrows and pen strokes from an annotation's points and width, and
 * answers hit tests and bounds from those same paths. Arrow building checks its input first, then
 * takes either the curved route, when a usable bend control exists and the ends differ, or the
 * straight one. Hit testing walks the path elements and measures distances instead of outlining a
 * stroke, flattening cubic pieces on the way. The bend helpers convert between the control point
 * and the handle on the curve, so they must stay inverse to each other. No state is kept between
 * calls.
 */
#include "editor/document/AnnotationStrokes.h"

#include "editor/document/Annotation.h"
#include "editor/document/EditorGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vesk::AnnotationStrokes {

using namespace EditorGeometry;

namespace {

// With barbs 30 degrees to each side and equally long, tip and barb ends form an equilateral
// triangle.
constexpr double headHalfAngle = std::numbers::pi / 6;
// The cosine of headHalfAngle, so the two must change together. Barb length times this is the
// head's depth from tip to base.
constexpr double cos30 = 0.8660254;
constexpr int curveSegments = 64;
// A tangent no longer than this has no dependable direction, and the chord's angle is used in its
// place.
constexpr double smallestTangent = 0.001;
constexpr double largestControl = 1'000'000;

// Widths up to 4 share the minimum of 14; a width of 10 gives 35. Callers shorten this for styled
// arrows.
double basicHeadLength(double width)
{
    return std::fmax(3.5 * width, 14);
}

QPointF direction(double angle)
{
    return QPointF(std::cos(angle), std::sin(angle));
}

// The barb end of a head at `tip` pointing along `angle`, on one side of the shaft.
QPointF barb(const QPointF& tip, double angle, double length, double side)
{
    return tip - length * direction(angle + side * headHalfAngle);
}

void addTriangle(QPainterPath& path, const QPointF& tip, double angle, double length)
{
    path.moveTo(tip);
    path.lineTo(barb(tip, angle, length, -1));
    path.lineTo(barb(tip, angle, length, 1));
    path.closeSubpath();
}

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

// Expects what arrow() has checked: finite ends that differ, and a positive width. The shaft is
// one quadratic curve from start to end, cut short beneath solid heads by distance along the
// curve, not by parameter.
Arrow curvedArrow(const Annotation& annotation, const QPointF& control)
{
    const QPointF s = annotation.start;
    const QPointF e = annotation.end;
    const QPointF c = control;
    const double w = annotation.width;
    const auto point = [&](double t) { return (1 - t) * (1 - t) * s + 2 * t * (1 - t) * c + t * t * e; };
    const auto tangent = [&](double t) { return 2 * ((1 - t) * (c - s) + t * (e - c)); };

    // Running lengths of 64 chords: entry i is the distance travelled at t = i / 64, and the last
    // entry stands for the whole arc.
    std::array<double, curveSegments + 1> lengths{};
    for (int i = 1; i <= curveSegments; ++i) {
        lengths[i] = lengths[i - 1] + distance(point(double(i - 1) / curveSegments), point(double(i) / curveSegments));
    }
    const double arc = lengths[curveSegments];
    // Inverts the table: finds the first entry reaching the distance and interpolates within that
    // step. A distance halfway between entries 16 and 17 gives 16.5 / 64. A step of zero length
    // contributes no fraction, which avoids dividing by zero, and a distance past the end gives 1.
    const auto parameterAt = [&](double s) {
        for (int i = 1; i <= curveSegments; ++i) {
            if (s <= lengths[i]) {
                const double span = lengths[i] - lengths[i - 1];
                const double f = span > 0 ? (s - lengths[i - 1]) / span : 0;
                return ((i - 1) + f) / curveSegments;
            }
        }
        return 1.0;
    };

    const ArrowStyle style = annotation.arrowStyle.value_or(ArrowStyle::open);
    // The chord is the shorter of the two apart from rounding, so a strongly bent arrow with close
    // ends still gets small heads.
    const double m = std::fmin(distance(s, e), arc);
    const double share = style == ArrowStyle::doubleEnded ? 0.42 : 0.7;
    const double length = std::fmin(share * m, basicHeadLength(w));
    // A round cap of radius w / 2 centred 1.2w behind the tip on the head's axis stays inside the
    // head, whose sides are 0.6w away there. The second limit stops the cut at 60% of the depth of
    // a small head, so the shaft still ends beneath it.
    const double insetLength = std::fmin(1.2 * w, 0.6 * cos30 * length);
    const double t0 = style == ArrowStyle::doubleEnded ? parameterAt(insetLength) : 0;
    // An open head has no fill to hide the shaft's end, so its shaft runs all the way to the tip.
    const double t1 = style == ArrowStyle::open ? 1 : parameterAt(arc - insetLength);

    Arrow arrow;
    arrow.shaft.moveTo(point(t0));
    // The piece of a quadratic between t0 and t1 is itself a quadratic, with this control. For t0
    // = 0 and t1 = 1 it comes out as the original control c.
    arrow.shaft.quadTo(point(t0) + ((t1 - t0) / 2) * tangent(t0), point(t1));

    // The tangent vanishes when the control sits on an endpoint. The chord then gives the angle,
    // which works because the ends differ.
    const auto angleOf = [&](const QPointF& t) {
        if (std::hypot(t.x(), t.y()) > smallestTangent) return std::atan2(t.y(), t.x());
        return std::atan2(e.y() - s.y(), e.x() - s.x());
    };
    const double endAngle = angleOf(2 * (e - c));
    if (style == ArrowStyle::open) {
        arrow.openHead.moveTo(barb(e, endAngle, length, -1));
        arrow.openHead.lineTo(e);
        arrow.openHead.lineTo(barb(e, endAngle, length, 1));
    } else {
        addTriangle(arrow.solidHead, e, endAngle, length);
    }
    if (style == ArrowStyle::doubleEnded) {
        // The tangent at the start points into the curve, so half a turn makes this head point
        // outwards.
        addTriangle(arrow.solidHead, s, angleOf(2 * (c - s)) + std::numbers::pi, length);
    }
    return arrow;
}

// Whether the point lies within `tolerance` of the cubic curve, measured against straight pieces no
// farther than 0.01 pixels from it. The control polygon's box holds the curve, so a point far from that
// box is rejected without splitting the curve.
bool nearCubic(const QPointF& point, const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, double tolerance)
{
    const double left = std::min({p0.x(), p1.x(), p2.x(), p3.x()}) - tolerance;
    const double right = std::max({p0.x(), p1.x(), p2.x(), p3.x()}) + tolerance;
    const double top = std::min({p0.y(), p1.y(), p2.y(), p3.y()}) - tolerance;
    const double bottom = std::max({p0.y(), p1.y(), p2.y(), p3.y()}) + tolerance;
    if (point.x() < left || point.x() > right || point.y() < top || point.y() > bottom) return false;
    // A cubic's chord error with n equal steps is at most 0.75 × (largest second difference) / n².
    const QPointF d1 = p0 - 2 * p1 + p2;
    const QPointF d2 = p1 - 2 * p2 + p3;
    const double curvature = std::fmax(std::hypot(d1.x(), d1.y()), std::hypot(d2.x(), d2.y()));
    // Solves 0.75 × d / n² ≤ 0.01 for n, giving n = sqrt(75 × d). A second difference of 48 needs
    // 60 steps. A straight, evenly spaced cubic has none and still takes one step, and the upper
    // limit bounds the loop for huge curves.
    const int steps = int(std::clamp(std::ceil(std::sqrt(75 * curvature)), 1.0, 4096.0));
    QPointF previous = p0;
    for (int k = 1; k <= steps; ++k) {
        const double t = double(k) / steps;
        const double u = 1 - t;
        const QPointF next = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        if (segmentDistance(point, previous, next) <= tolerance) return true;
        previous = next;
    }
    return false;
}

} // namespace

// Solid heads count by their filled area alone, without the tolerance, while the shaft and open
// head count by distance.
bool Arrow::contains(const QPointF& point, double tolerance) const
{
    if (!solidHead.isEmpty() && solidHead.contains(point)) return true;
    return strokeContains(shaft, point, tolerance) || strokeContains(openHead, point, tolerance);
}

std::optional<QRectF> Arrow::bounds() const
{
    return united(united(pathBounds(shaft), pathBounds(openHead)), pathBounds(solidHead));
}

// Unusable input is sorted out first, then bent arrows, then zero-length dots, and what remains is
// straight. Later branches rely on the earlier returns.
Arrow arrow(const Annotation& annotation)
{
    Arrow result;
    const QPointF s = annotation.start;
    const QPointF e = annotation.end;
    const double w = annotation.width;
    if (!finite(s) || !finite(e)) return result;
    const QPointF d = e - s;
    const double length = std::hypot(d.x(), d.y());
    // The length is checked as well as the ends, since the difference of two huge finite
    // coordinates can overflow.
    if (!std::isfinite(length) || !std::isfinite(w) || !(w > 0)) return result;
    if (const auto control = validControl(annotation); control && length > 0) return curvedArrow(annotation, *control);

    const auto style = annotation.arrowStyle;
    // Only a styled arrow collapses to a dot, as wide as the line. An unstyled one goes on with
    // angle 0 and gets a full open head pointing right.
    if (length == 0 && style) {
        result.solidHead.addEllipse(QRectF(s.x() - w / 2, s.y() - w / 2, w, w));
        result.solidHead.setFillRule(Qt::WindingFill);
        return result;
    }
    const double angle = length == 0 ? 0 : std::atan2(d.y(), d.x());
    // An unstyled arrow matches neither limit below and keeps this length however short its shaft.
    // At length 10 and width 2 it gets 14, while a solid head gets 7 and each head of a double
    // arrow 4.2.
    double headLength = basicHeadLength(w);
    if (style == ArrowStyle::open || style == ArrowStyle::solid) headLength = std::fmin(0.7 * length, headLength);
    if (style == ArrowStyle::doubleEnded) headLength = std::fmin(0.42 * length, headLength);

    if (!style || style == ArrowStyle::open) {
        result.shaft.moveTo(s);
        result.shaft.lineTo(e);
        result.openHead.moveTo(barb(e, angle, headLength, -1));
        result.openHead.lineTo(e);
        result.openHead.lineTo(barb(e, angle, headLength, 1));
        return result;
    }
    // Straight shafts stop at the base of the solid head. Two heads take at most 2 × 0.42 × 0.866,
    // about 73% of the length, so the shortened shaft never turns around.
    const double depth = headLength * cos30;
    const QPointF u = direction(angle);
    result.shaft.moveTo(style == ArrowStyle::doubleEnded ? s + depth * u : s);
    result.shaft.lineTo(e - depth * u);
    addTriangle(result.solidHead, e, angle, headLength);
    if (style == ArrowStyle::doubleEnded) addTriangle(result.solidHead, s, angle + std::numbers::pi, headLength);
    return result;
}

QPainterPath pen(const Annotation& annotation)
{
    QList<QPointF> points;
    points.reserve(annotation.points.size());
    for (const QPointF& point : annotation.points) {
        // A dropped point leaves no gap: its neighbours are joined directly.
        if (finite(point)) points.append(point);
    }
    QPainterPath path;
    if (points.isEmpty()) return path;
    path.moveTo(points.first());
    const qsizetype n = points.size();
    if (annotation.smoothed.value_or(false) && n >= 3) {
        // Each inner point becomes the control of a curve between the midpoints beside it, so
        // neighbouring pieces meet in the same direction. For (0,0), (10,10), (20,0) the path is a
        // line to (5,5), a curve to (15,5) and a line to (20,0).
        path.lineTo((points[0] + points[1]) / 2);
        for (qsizetype i = 1; i <= n - 2; ++i) path.quadTo(points[i], (points[i] + points[i + 1]) / 2);
        path.lineTo(points[n - 1]);
    } else {
        for (qsizetype i = 1; i < n; ++i) path.lineTo(points[i]);
    }
    return path;
}

// Both the drawn curve and the handle position take the control from here, so they agree on when
// an arrow is bent.
std::optional<QPointF> validControl(const Annotation& annotation)
{
    const auto& control = annotation.arrowControl;
    if (!control || !finite(*control)) return std::nullopt;
    if (std::fabs(control->x()) > largestControl || std::fabs(control->y()) > largestControl) return std::nullopt;
    return control;
}

// A quadratic at t = 0.5 is (start + 2 × control + end) / 4, which equals the average of the
// chord's middle and the control.
QPointF bendHandle(const Annotation& annotation)
{
    const QPointF middle = (annotation.start + annotation.end) / 2;
    if (const auto control = validControl(annotation)) return (middle + *control) / 2;
    return middle;
}

QPointF defaultControl(const QPointF& start, const QPointF& end, const QRectF& bounds)
{
    const QPointF d = end - start;
    const double length = std::hypot(d.x(), d.y());
    const QPointF middle = (start + end) / 2;
    // The lift is a fifth of the length, at most 80, reached at length 400. The divisor below is
    // at least 1, so coinciding ends give no lift instead of a division by zero.
    const double k = std::fmin(0.2 * length, 80);
    const double n = std::fmax(length, 1);
    // Perpendicular to the chord: an arrow going right by 100 is lifted by (0, -20), which is up
    // on screen.
    const QPointF lift(k * d.y() / n, -k * d.x() / n);
    QPointF handle = middle + lift;
    // The handle, not the control, has to be inside the bounds. The opposite side of the chord is
    // tried next, and clamping to the edge is the last resort.
    if (!containsHalfOpen(bounds, handle)) {
        const QPointF other = middle - lift;
        if (containsHalfOpen(bounds, other)) {
            handle = other;
        } else {
            const QRectF r = bounds.normalized();
            handle = QPointF(std::clamp(handle.x(), r.left(), r.x() + r.width()), std::clamp(handle.y(), r.top(), r.y() + r.height()));
        }
    }
    // Undoes the averaging in bendHandle: middle (50,0) and handle (50,-20) give the control
    // (50,-40).
    return 2 * handle - middle;
}

QPointF constrainedEnd(const QPointF& from, const QPointF& to, const QRectF& bounds)
{
    if (!finite(from) || !finite(to)) return from;
    const QPointF d = to - from;
    const double radius = std::hypot(d.x(), d.y());
    const double step = std::numbers::pi / 4;
    // Rounds to the nearest eighth of a turn: 50 degrees becomes 45.
    const double angle = std::round(std::atan2(d.y(), d.x()) / step) * step;
    const QPointF u = radius * direction(angle);
    const QRectF r = bounds.normalized();
    // The largest fraction of the vector that stays inside. Scaling both coordinates by it keeps
    // the direction: from x = 80 with a right edge at 100, a vector of (40, 0) is halved.
    double f = 1;
    const auto lower = [&f](double candidate) { if (candidate < f) f = candidate; };
    if (u.x() > 0) lower((r.x() + r.width() - from.x()) / u.x());
    if (u.x() < 0) lower((r.x() - from.x()) / u.x());
    if (u.y() > 0) lower((r.y() + r.height() - from.y()) / u.y());
    if (u.y() < 0) lower((r.y() - from.y()) / u.y());
    // A start beyond an edge it is heading for gives a negative fraction, which would send the end
    // backwards.
    f = std::fmax(f, 0);
    return from + f * u;
}

std::optional<QRectF> pathBounds(const QPainterPath& path)
{
    // Counts elements because QPainterPath::isEmpty() is also true for a lone moveTo, and a
    // one-point pen stroke still needs its box.
    if (path.elementCount() == 0) return std::nullopt;
    return path.boundingRect();
}

bool strokeContains(const QPainterPath& path, const QPointF& point, double tolerance)
{
    // Stroking with round caps and joins covers exactly the points within half the stroke width of the
    // path, so the outline test is a distance test. A subpath of a single point (Qt drops a line to the
    // point it starts from) is a round dot.
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const QPointF p(element.x, element.y);
        if (element.isMoveTo()) {
            const bool lone = i + 1 == count || path.elementAt(i + 1).isMoveTo();
            if (lone && distance(point, p) <= tolerance) return true;
        } else if (element.isLineTo()) {
            if (segmentDistance(point, QPointF(path.elementAt(i - 1).x, path.elementAt(i - 1).y), p) <= tolerance) return true;
        } else if (element.isCurveTo() && i + 2 < count) {
            // Qt stores a curve as three elements, two controls and the end point, and turns
            // quadratics into cubics. The start is the element before them, and the loop then
            // skips the two already read.
            const QPainterPath::Element from = path.elementAt(i - 1);
            const QPointF p0(from.x, from.y);
            const QPointF p2(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
            const QPointF p3(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
            if (nearCubic(point, p0, p, p2, p3, tolerance)) return true;
            i += 2;
        }
    }
    return false;
}

} // namespace vesk::AnnotationStrokes
