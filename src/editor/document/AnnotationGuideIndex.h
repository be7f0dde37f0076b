#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>

#include <optional>

namespace vesk {

struct Annotation;

// The snapping guides of one document state: the edges and centre lines of the image and of the marks,
// sorted once so that each pointer event's query is a binary search. Geometry in image pixels; the
// snapping distance is 6 screen points, 6 / scale image pixels.
class AnnotationGuideIndex {
public:
    // x: a vertical line at x = position; y: a horizontal line at y = position.
    enum class Axis { x, y };

    struct Guide {
        Axis axis = Axis::x;
        double position = 0;
        double lower = 0; // span along the other axis
        double upper = 0;

        bool operator==(const Guide&) const = default;
    };

    struct Result {
        QPointF point;
        QList<Guide> guides;
    };

    AnnotationGuideIndex(const QRectF& bounds, const QList<QRectF>& references);
    // The references are the selection bounds of the marks, leaving out `excluding` and marks whose ends
    // are not finite.
    AnnotationGuideIndex(const QRectF& bounds, const QList<Annotation>& annotations, const std::optional<QUuid>& excluding);

    const QList<Guide>& horizontal() const { return m_horizontal; }
    const QList<Guide>& vertical() const { return m_vertical; }
    const QRectF& bounds() const { return m_bounds; }

    // Snaps a moved rectangle on each axis by its centre or an edge; the point is its snapped origin.
    Result moving(const QRectF& rect, double scale) const;
    // Snaps a dragged point; with an anchor it stays on the line from the anchor through the point.
    Result point(const QPointF& point, double scale, const std::optional<QPointF>& constrainedFrom, const QList<Axis>& axes) const;
    // The guides the point lies on exactly, widened to cover the span.
    QList<Guide> matching(const QPointF& point, const QRectF& span, const QList<Axis>& axes) const;

private:
    std::optional<Guide> nearest(double coordinate, Axis axis, double tolerance) const;

    QList<Guide> m_horizontal;
    QList<Guide> m_vertical;
    QRectF m_bounds;
};

} // namespace vesk
