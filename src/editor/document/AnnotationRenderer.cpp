/*
 * Paints the marks in list order with a painter that works in image pixels, width by height.
 * drawAnnotations sets pen and brush from each mark's ink, drawMark picks the routine for its
 * tool, and a save and restore around each mark undoes whatever that routine changed. Order
 * matters beyond overlap, since a pixelated area is made from the pixels painted so far, so the
 * picture must already be on the device. Redaction boxes are gathered beforehand, handed to
 * callouts, and filled once more after all the marks.
 */
#include "editor/document/AnnotationRenderer.h"

#include "editor/document/Annotation.h"
#include "editor/document/AnnotationStrokes.h"
#include "editor/document/AnnotationTextDrawing.h"
#include "editor/document/AnnotationTextLayout.h"
#include "editor/document/EditorFonts.h"
#include "editor/document/EditorGeometry.h"
#include "editor/document/MagnifiedCallout.h"
#include "library/ImageTools.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// The target side of a mosaic cell in image pixels; drawPixelate stretches the cells so that a
// whole number fits.
constexpr double pixelateCell = 18;

using EditorGeometry::finite;

// The rectangle rounded outwards to whole units; nothing when it is not finite.
std::optional<QRectF> integral(const QRectF& rect)
{
    // An extent from 10.4 to 15.4 becomes 10 to 16, so pixels partly under the edge are covered in
    // full and not blended.
    if (!finite(rect)) return std::nullopt;
    return QRectF(rect.toAlignedRect());
}

// Words in a rectangle, their first line's top at the rectangle's top.
void drawText(QPainter& painter, const QString& text, const QFont& font, const QColor& color, Qt::Alignment alignment,
              const QRectF& rect)
{
    if (!finite(rect)) return;
    AnnotationTextAttributes attributes;
    attributes.font = font;
    attributes.foreground = color;
    attributes.alignment = alignment;
    AnnotationTextLayout(text, attributes, rect.width()).draw(painter, rect.topLeft());
}

// Paints into a layer of the painter's own device with opaque colours, then puts the layer down at the
// given opacity, so overlapping parts of one shape are not darkened twice.
template<typename Paint>
void throughLayer(QPainter& painter, const QRectF& bounds, double opacity, Paint paint)
{
    // Opaque ink cannot darken itself where parts overlap, so the extra layer is skipped.
    if (opacity >= 1) {
        paint(painter);
        return;
    }
    const QPaintDevice* device = painter.device();
    // The bounds are turned into device pixels and cut to the device, which keeps the layer no
    // larger than what can show.
    const QRect area = painter.transform().mapRect(bounds).toAlignedRect().intersected(QRect(0, 0, device->width(), device->height()));
    // Written as !(opacity > 0) so that NaN stops here as well as zero.
    if (area.isEmpty() || !(opacity > 0)) return;
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    layer.fill(Qt::transparent);
    {
        // The inner block ends this painter before the layer is drawn, as an image should not be
        // read while a painter is still active on it.
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter.renderHints());
        // The painter's transform applies first and the shift second, so device pixel (area.x,
        // area.y) lands on the layer's (0, 0).
        layerPainter.setTransform(painter.transform() * QTransform::fromTranslate(-area.x(), -area.y()));
        paint(layerPainter);
    }
    painter.save();
    // The layer is already in device pixels; with the transform left on, it would be scaled and
    // moved a second time.
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * opacity);
    painter.drawImage(area.topLeft(), layer);
    painter.restore();
}

// Paints three overlapping pieces, so a translucent colour would show darker where they meet. The
// winding rule keeps the head solid where its outline crosses itself.
void strokeAndFill(QPainter& painter, const AnnotationStrokes::Arrow& arrow, const QColor& color, double width)
{
    const QPen pen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(arrow.shaft, pen);
    painter.strokePath(arrow.openHead, pen);
    QPainterPath head = arrow.solidHead;
    head.setFillRule(Qt::WindingFill);
    painter.fillPath(head, color);
}

void drawImageMark(QPainter& painter, const Annotation& annotation, const AnnotationRenderer::OverlayLookup& overlayImage)
{
    const QRectF rect = annotation.box();
    // Needs a box with some area, a stored overlay and a lookup function that is set; otherwise
    // the mark draws nothing. The picture is stretched to the box, whatever its own proportions.
    if (!finite(rect) || !(rect.width() > 0) || !(rect.height() > 0) || !annotation.overlay || !overlayImage) return;
    const QImage picture = overlayImage(*annotation.overlay);
    if (picture.isNull()) return;
    // Multiplies into the painter's current opacity, so an opacity set by the caller still counts.
    painter.setOpacity(painter.opacity() * annotation.effectiveOpacity());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(rect, picture);
}

void drawArrow(QPainter& painter, const Annotation& annotation)
{
    const AnnotationStrokes::Arrow arrow = AnnotationStrokes::arrow(annotation);
    const QColor ink = annotation.ink.color();
    // An arrow without a valid control point is painted directly in its own ink, alpha included.
    if (!AnnotationStrokes::validControl(annotation)) {
        strokeAndFill(painter, arrow, ink, annotation.width);
        return;
    }
    // The control points enclose the curves, so their rectangle is a cheap outer bound. Growing it
    // by a full width leaves ample room for the stroke, which reaches half a width beyond the
    // path.
    QRectF bounds = arrow.shaft.controlPointRect().united(arrow.openHead.controlPointRect()).united(arrow.solidHead.controlPointRect());
    bounds.adjust(-annotation.width, -annotation.width, annotation.width, annotation.width);
    // The ink's alpha moves from the colour to the layer: half-transparent ink is painted solid
    // and then laid down at 0.5.
    QColor opaque = ink;
    opaque.setAlphaF(1);
    throughLayer(painter, bounds, ink.alphaF(), [&](QPainter& layer) { strokeAndFill(layer, arrow, opaque, annotation.width); });
}

void drawShape(QPainter& painter, const Annotation& annotation, bool ellipse)
{
    QPainterPath path;
    if (ellipse) {
        path.addEllipse(annotation.box());
    } else {
        path.addRect(annotation.box());
    }
    // A filled shape gets no outline and an unfilled one no inside. An absent flag counts as
    // unfilled.
    if (annotation.filled.value_or(false)) {
        painter.fillPath(path, painter.brush());
    } else {
        painter.strokePath(path, painter.pen());
    }
}

// A text mark without a style: the words in the system font, semibold, left-aligned, in the ink.
void drawPlainText(QPainter& painter, const Annotation& annotation)
{
    const QRectF bounds = annotation.textBounds();
    if (!finite(bounds)) return;
    AnnotationTextLayout(annotation.text, annotation.textAttributes(1), bounds.width()).draw(painter, bounds.topLeft());
}

void drawPen(QPainter& painter, const Annotation& annotation)
{
    if (annotation.points.size() == 1) {
        const QPointF point = annotation.points.front();
        if (!EditorGeometry::finite(point) || !EditorGeometry::finite(annotation.width)) return;
        const double diameter = annotation.width;
        // Without a pen the dot is exactly as wide as the stroke; a width of 10 would otherwise be
        // outlined to 20 across.
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(point.x() - diameter / 2, point.y() - diameter / 2, diameter, diameter));
        return;
    }
    painter.strokePath(AnnotationStrokes::pen(annotation), painter.pen());
}

// All rectangles go into one path with the winding rule, so overlapping ones are tinted once.
// Multiplying tints a white background and leaves black text black. The fixed alpha replaces that
// of the ink.
void drawHighlight(QPainter& painter, const Annotation& annotation)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QRectF& rect : annotation.effectiveHighlightRects()) path.addRect(rect);
    QColor marker = annotation.ink.color();
    marker.setAlphaF(0.32);
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillPath(path, marker);
}

void drawNumber(QPainter& painter, const Annotation& annotation)
{
    // Must match the side used in Annotation::selectionBounds and the radius in hitTest. For a
    // width of 4 the badge is 36 across, the digits are set at about 19, and their box starts
    // about 12 above the centre.
    const double diameter = std::fmax(9 * annotation.width, 36);
    const QPointF centre = annotation.start;
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    drawText(painter, QString::number(annotation.number), EditorFonts::system(0.53 * diameter, QFont::DemiBold), Qt::white,
             Qt::AlignHCenter, QRectF(centre.x() - diameter / 2, centre.y() - 0.34 * diameter, diameter, diameter));
}

void drawSpotlight(QPainter& painter, const Annotation& annotation, int width, int height)
{
    QPainterPath path;
    // Under the odd-even rule the box, lying inside the image rectangle, is counted twice and
    // stays open while the rest is darkened. With several spotlights, each also darkens the
    // openings of the others where its own does not cover them.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(QRectF(0, 0, width, height));
    // A radius larger than half the area is cut to half of it.
    path.addRoundedRect(annotation.box(), 8, 8);
    painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.55));
}

void drawPixelate(QPainter& painter, const Annotation& annotation, int width, int height)
{
    // The pixels are read back from the device, which works for a painter that paints straight
    // onto a QImage; on another device the mark draws nothing.
    const auto* bitmap = dynamic_cast<const QImage*>(painter.device());
    const QRectF area = annotation.box().intersected(QRectF(0, 0, width, height));
    if (!bitmap || !finite(area) || !(area.width() > 0) || !(area.height() > 0)) return;
    // The bitmap may be larger or smaller than the image units: at 2000 pixels for a width of
    // 1000, an x of 10 is read from pixel 20. This assumes the image fills the whole bitmap.
    const double sx = double(bitmap->width()) / width;
    const double sy = double(bitmap->height()) / height;
    const QRect source = QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy).toAlignedRect().intersected(bitmap->rect());
    if (source.isEmpty()) return;
    // Copies what is painted so far, so earlier marks are pixelated along with the picture and
    // later ones lie sharp on top.
    const QImage crop = bitmap->copy(source);
    // An area 100 wide gives 5 columns of 20 each; one narrower than 18 still gets a single
    // column.
    const int columns = std::max(int(std::floor(area.width() / pixelateCell)), 1);
    const int rows = std::max(int(std::floor(area.height() / pixelateCell)), 1);
    QImage cells;
    try {
        cells = ImageTools::resize(crop, columns, rows);
    } catch (const std::exception&) {
        return;
    }
    // Smoothing would blur the cells into each other when they are enlarged; without it they keep
    // hard edges.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(area, cells);
}

void drawRuler(QPainter& painter, const Annotation& annotation)
{
    painter.drawLine(annotation.start, annotation.end);
    // Cut down, not rounded: 99.9 reads 99, and the line from (0, 0) to (30, 40) reads 50. The
    // limit that follows keeps the value within what qint64 can hold, since converting a larger
    // double is undefined.
    const double length = std::trunc(std::hypot(annotation.end.x() - annotation.start.x(), annotation.end.y() - annotation.start.y()));
    // A length beyond any image (coordinates far outside it) gets no label.
    if (!std::isfinite(length) || std::abs(length) >= 9.2e18) return;
    const QRectF rect = annotation.box();
    drawText(painter, QString::number(qint64(length)) + QStringLiteral(" px"), EditorFonts::system(24, QFont::DemiBold),
             annotation.ink.color(), Qt::AlignLeft, QRectF(rect.center().x(), rect.center().y() - 30, 200, 50));
}

void drawMark(QPainter& painter, const Annotation& annotation, int width, int height, const QList<QRectF>& redactions,
              const AnnotationRenderer::OverlayLookup& overlayImage)
{
    // Marks placed by their two points draw nothing when one of them is not a number; pen strokes skip
    // such samples themselves.
    if (annotation.tool != EditTool::pen && !(finite(annotation.start) && finite(annotation.end))) return;
    // There is no default case, so a compiler can warn when a new tool is missing here.
    switch (annotation.tool) {
    case EditTool::select:
    case EditTool::erase:
    case EditTool::smartSelect:
    case EditTool::crop:
    case EditTool::color:
        return;
    case EditTool::image:
        return drawImageMark(painter, annotation, overlayImage);
    case EditTool::magnify:
        return MagnifiedCallout::draw(annotation, painter, width, height, redactions);
    case EditTool::arrow:
        return drawArrow(painter, annotation);
    case EditTool::line:
        return painter.drawLine(annotation.start, annotation.end);
    case EditTool::rectangle:
        return drawShape(painter, annotation, false);
    case EditTool::ellipse:
        return drawShape(painter, annotation, true);
    case EditTool::text:
        if (annotation.textStyle) return AnnotationTextDrawing::draw(annotation, painter);
        return drawPlainText(painter, annotation);
    case EditTool::pen:
        return drawPen(painter, annotation);
    case EditTool::highlight:
        return drawHighlight(painter, annotation);
    case EditTool::number:
        return drawNumber(painter, annotation);
    case EditTool::spotlight:
        return drawSpotlight(painter, annotation, width, height);
    case EditTool::redact:
        // Filled in its turn as well as at the end, so that a pixelated area later in the list
        // takes in black and not the picture beneath.
        if (const auto rect = integral(annotation.box())) painter.fillRect(*rect, Qt::black);
        return;
    case EditTool::pixelate:
        return drawPixelate(painter, annotation, width, height);
    case EditTool::ruler:
        return drawRuler(painter, annotation);
    }
}

} // namespace

void AnnotationRenderer::drawAnnotations(const QList<Annotation>& annotations, QPainter& painter, int width, int height,
                                         const OverlayLookup& overlayImage)
{
    // Gathered before any painting, so a callout also receives the boxes of redactions that come
    // after it in the list.
    QList<QRectF> redactions;
    for (const Annotation& annotation : annotations) {
        if (annotation.tool == EditTool::redact) redactions.append(annotation.box());
    }

    for (const Annotation& annotation : annotations) {
        // Without this, the multiply mode of a highlight or the opacity of an image would carry
        // over to the next mark.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QColor ink = annotation.ink.color();
        // A width that is not a finite, non-negative number strokes nothing.
        const bool strokable = finite(annotation.width) && annotation.width >= 0;
        painter.setPen(strokable ? QPen(ink, annotation.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
        painter.setBrush(ink);
        drawMark(painter, annotation, width, height, redactions, overlayImage);
        painter.restore();
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Source mode replaces the pixels, alpha included, so marks painted over a redaction in the
    // loop above do not show through. This pass has to stay last.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRectF& redaction : redactions) {
        if (const auto rect = integral(redaction)) painter.fillRect(*rect, Qt::black);
    }
    painter.restore();
}

} // namespace vesk
