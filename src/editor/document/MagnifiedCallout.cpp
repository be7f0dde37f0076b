/*
 * Paints the callout in layers: leader line and dot, white lens, enlarged pixels, then the
 * outline. The pixels are copied from the painter's own image before any layer goes down, so the
 * callout never shows itself. Geometry is in image pixels, while the copy is in bitmap pixels; sx
 * and sy convert between the two.
 */
#include "editor/document/MagnifiedCallout.h"

#include "editor/document/Annotation.h"
#include "editor/document/EditorGeometry.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

using EditorGeometry::finite;

// The smallest whole-pixel rectangle holding the given one (edges rounded outwards).
QRect integral(const QRectF& rect)
{
    return rect.toAlignedRect();
}

// The pixels of the bitmap under `area`, with every redaction painted opaque black.
QImage lensPicture(const QImage& bitmap, const QRect& area, const QList<QRectF>& redactions, double sx, double sy)
{
    QImage picture = bitmap.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    QPainter painter(&picture);
    // Source mode replaces the pixels outright, so nothing of the old colour or alpha is blended
    // in.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRectF& redaction : redactions) {
        if (!finite(redaction)) continue;
        // Rounded outwards twice, in image pixels and again in bitmap pixels, so no partly covered
        // pixel stays visible. An edge span of 10.4...20.2 becomes 10...21, and at a scale of 1.5
        // goes from 15...31.5 to 15...32.
        const QRectF whole = QRectF(integral(redaction.normalized()));
        const QRect covered = integral(QRectF(whole.x() * sx, whole.y() * sy, whole.width() * sx, whole.height() * sy))
                                  .intersected(area)
                                  .translated(-area.topLeft());
        if (!covered.isEmpty()) painter.fillRect(covered, Qt::black);
    }
    return picture;
}

} // namespace

void MagnifiedCallout::draw(const Annotation& annotation, QPainter& painter, int width, int height,
                            const QList<QRectF>& redactions)
{
    if (width < 1 || height < 1) return;
    const QRectF lens = annotation.box();
    const QPointF source = annotation.magnifierSource.value_or(lens.center());
    if (!finite(lens) || !finite(source)) return;
    if (lens.width() < 1 || lens.height() < 1 || lens.width() > 32000 || lens.height() > 32000) return;

    const double zoom = annotation.effectiveMagnification();
    const double lineWidth = std::isfinite(annotation.width) ? std::clamp(annotation.width, 1.0, 12.0) : 3.0;
    // The sampled area is the lens size divided by the zoom, centred on the source: a 200 × 100
    // lens at zoom 2 around (50, 50) samples 100 × 50 from (0, 25).
    const QRectF sampled(source.x() - lens.width() / (2 * zoom), source.y() - lens.height() / (2 * zoom),
                         lens.width() / zoom, lens.height() / zoom);

    // The lens shows the pixels drawn so far, at the bitmap's own resolution.
    QImage picture;
    double sx = 1;
    double sy = 1;
    QRect area;
    // On a device that is not a QImage there are no pixels to read, so the picture stays null and
    // the lens is plain white.
    if (const auto* bitmap = dynamic_cast<const QImage*>(painter.device())) {
        sx = double(bitmap->width()) / width;
        sy = double(bitmap->height()) / height;
        area = integral(QRectF(sampled.x() * sx, sampled.y() * sy, sampled.width() * sx, sampled.height() * sy))
                   .intersected(bitmap->rect());
        if (area.width() > 0 && area.height() > 0) picture = lensPicture(*bitmap, area, redactions, sx, sy);
    }

    const QColor ink = annotation.ink.color();
    const QPointF centre = lens.center();
    const QPointF towards = source - centre;
    const double distance = std::hypot(towards.x(), towards.y());
    if (distance > 0) {
        const QPointF unit = towards / distance;
        // Distance from the centre to the ellipse's edge in the direction of the source. With half
        // axes 100 and 50 it is 100 straight sideways and 50 straight down.
        const double reach = 1.0 / std::sqrt(std::pow(unit.x() / (lens.width() / 2), 2) + std::pow(unit.y() / (lens.height() / 2), 2));
        // The leader needs more than 8 pixels between the edge and the source.
        if (reach + 8 < distance) {
            QColor leader = ink;
            leader.setAlphaF(0.65);
            painter.setPen(QPen(leader, std::max(lineWidth / 2, 1.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawLine(source, centre + unit * reach);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawEllipse(QRectF(source.x() - 3, source.y() - 3, 6, 6));
        }
    }

    // Keeps the clip and the render hint from leaking into the outline and later drawing.
    painter.save();
    QPainterPath ellipse;
    ellipse.addEllipse(lens);
    painter.setClipPath(ellipse, Qt::IntersectClip);
    painter.fillRect(lens, Qt::white);
    if (!picture.isNull()) {
        // The area may have been cut at the bitmap's edge, so the target is shifted to match. With
        // sampled.x() at -20, area.x() at 0 and zoom 2, the picture starts 40 pixels into the lens
        // and the white fill shows before it.
        const QRectF target(lens.x() + zoom * (area.x() / sx - sampled.x()), lens.y() + zoom * (area.y() / sy - sampled.y()),
                            zoom * area.width() / sx, zoom * area.height() / sy);
        // Without smoothing, enlarged pixels keep hard edges.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, picture);
    }
    painter.restore();

    // Drawn after the clip is gone, which would otherwise cut off the outer half of the stroke.
    painter.setPen(QPen(ink, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(lens);
}

} // namespace vesk
