#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace vesk {

struct Annotation;

// Pure path geometry of arrows and pen strokes, shared by the renderer, the hit test, the selection bounds
// and the arrow style previews. Bad input yields empty paths or an unchanged point; nothing here fails.
namespace AnnotationStrokes {

// The three paths of an arrow: the stroked shaft, the stroked barbs of an open head, and the filled solid
// heads (or the dot of a zero-length styled arrow). Any may be empty.
struct Arrow {
    QPainterPath shaft;
    QPainterPath openHead;
    QPainterPath solidHead;

    // Inside a solid head, or within `tolerance` of the shaft or the open head (their round-capped outline).
    bool contains(const QPointF& point, double tolerance) const;
    // The union of the curve boxes of the non-empty paths, without the line width; none when all are empty.
    std::optional<QRectF> bounds() const;
};

Arrow arrow(const Annotation& annotation);
// The pen stroke through the finite points, smoothed through midpoints when asked and long enough.
QPainterPath pen(const Annotation& annotation);
// The stored bend control when it is finite and within 1,000,000 in absolute value.
std::optional<QPointF> validControl(const Annotation& annotation);
// Where the bend handle sits: the chord midpoint, or the curve's point at t = 0.5.
QPointF bendHandle(const Annotation& annotation);
// The control a straight arrow gets when it is bent: its middle lifted off the chord, inside the bounds.
QPointF defaultControl(const QPointF& start, const QPointF& end, const QRectF& bounds);
// The dragged end of a Shift-constrained line: same distance, direction rounded to 45 degrees, pulled back
// along it into the bounds.
QPointF constrainedEnd(const QPointF& from, const QPointF& to, const QRectF& bounds);

// The tight box of a path's curves (control points excluded); none for a path without elements.
std::optional<QRectF> pathBounds(const QPainterPath& path);
// Whether the outline of the path stroked with width 2 × tolerance, round caps and joins, contains the point.
bool strokeContains(const QPainterPath& path, const QPointF& point, double tolerance);

} // namespace AnnotationStrokes

} // namespace vesk
