/*
 * Turns each guide from image pixels into view coordinates and strokes it twice, dark below and
 * pink above, then adds the end ticks.
 */
#include "editor/document/AnnotationGuideDrawing.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

#include <cmath>

namespace vesk {

namespace {

// The platform's pink, fixed in sRGB.
const QColor guidePink(255, 45, 85);

} // namespace

void AnnotationGuideDrawing::draw(QPainter& painter, const QList<AnnotationGuideIndex::Guide>& guides, const QRectF& imageRect,
                                  double scale)
{
    if (!std::isfinite(scale) || scale <= 0 || guides.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The margin of one unit keeps the outer half of a guide lying on the image's edge visible.
    // Intersecting respects a clip the caller has already set.
    painter.setClipRect(imageRect.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
    painter.setBrush(Qt::NoBrush);
    for (const AnnotationGuideIndex::Guide& guide : guides) {
        // The overshoot is added after scaling, so it looks the same at each zoom: at scale 2 a
        // span from 10 to 50 runs from 13 to 107.
        const double a = scale * guide.lower - 7;
        const double b = scale * guide.upper + 7;
        const double at = scale * guide.position;
        const bool vertical = guide.axis == AnnotationGuideIndex::Axis::x;
        const QLineF line = vertical ? QLineF(imageRect.left() + at, imageRect.top() + a, imageRect.left() + at, imageRect.top() + b)
                                     : QLineF(imageRect.left() + a, imageRect.top() + at, imageRect.left() + b, imageRect.top() + at);
        // The wider dark line must come first; the pink one then leaves a rim of one unit on
        // either side.
        painter.setPen(QPen(QColor(0, 0, 0, qRound(0.35 * 255)), 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(line);
        painter.setPen(QPen(guidePink, 1, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(line);
        for (const QPointF& end : {line.p1(), line.p2()}) {
            if (vertical) painter.drawLine(QLineF(end.x() - 3, end.y(), end.x() + 3, end.y()));
            else painter.drawLine(QLineF(end.x(), end.y() - 3, end.x(), end.y() + 3));
        }
    }
    painter.restore();
}

} // namespace vesk
