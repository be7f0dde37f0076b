// Drawing of EditorCanvas: the picture (framed or plain with its shadow), then the text lines under the
// highlighter's pointer, the crop overlay, the guides, the region or erase rectangle and the selection
// chrome, in view points.
#include "editor/canvas/EditorCanvas.h"

#include "editor/document/AnnotationGuideDrawing.h"
#include "editor/document/AnnotationStrokes.h"
#include "editor/document/EditorDocument.h"
#include "editor/tools/SmartHighlightModel.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

QColor black(double alpha)
{
    // Turns an opacity of 0 to 1 into Qt's 0 to 255: 0.48 gives 122, 0.78 gives 199. Values
    // outside that range would make the colour invalid.
    return QColor(0, 0, 0, qRound(alpha * 255));
}

QColor white(double alpha)
{
    return QColor(255, 255, 255, qRound(alpha * 255));
}

// Digits of equal width keep the label from shimmering while the crop is dragged.
QFont cropLabelFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

void EditorCanvas::draw(QPainter& painter)
{
    if (!m_doc) return;
    // The ratio of the target painted on, which need not be the widget, for instance when the
    // canvas is drawn into an image.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : devicePixelRatioF();
    // The picture is rendered no larger than its own pixels: zoom 0.25 on a ratio of 2 renders at
    // 0.5, while zoom 3 renders at 1 and drawBase stretches the result.
    const double renderScale = std::min(m_imageScale * ratio, 1.0);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawBase(painter, renderScale);

    const std::optional<HighlightMap>& map = m_doc->smartHighlighter().map();
    // Shown only until a press starts a draft, which then shows its own lines. Passing the pointer
    // as both ends asks for a range without length.
    if (m_doc->tool() == EditTool::highlight && m_doc->smartHighlightEnabled() && !m_draft && m_hoverPoint && map) {
        const QColor accent = Theme::accent(Theme::schemeOf(this));
        painter.setPen(QPen(Theme::withAlpha(accent, 0.7), 1));
        painter.setBrush(Theme::withAlpha(accent, 0.1));
        for (const QRectF& rect : map->rectangles(*m_hoverPoint, *m_hoverPoint)) painter.drawRoundedRect(viewRect(rect), 2, 2);
    }

    if (m_doc->tool() == EditTool::crop && m_doc->cropSelection()) drawCropOverlay(painter, *m_doc->cropSelection());

    static const QList<AnnotationGuideIndex::Guide> none;
    // The lines are dropped at painting too when the document has changed since the index was
    // built, so a repaint that comes before the next drag event shows no outdated guides.
    AnnotationGuideDrawing::draw(painter, m_doc->snapToGuides() && guideStateValid() ? m_guideLines : none, imageRect(), m_imageScale);

    std::optional<QRectF> region;
    // A finished region selection takes precedence over the rectangle of an erase drag. The latter
    // is normalized because a drag may run up or left: from (50, 40) to (10, 20) gives a 40 by 20
    // rectangle at (10, 20).
    if (m_doc->regionSelection()) region = m_doc->regionSelection()->bounds;
    else if (m_draft && m_draft->tool == EditTool::erase) region = QRectF(m_draft->start, m_draft->end).normalized();
    if (region) {
        painter.setPen(QPen(Theme::mint(), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(viewRect(*region));
    }

    drawSelection(painter);
}

void EditorCanvas::drawBase(QPainter& painter, double renderScale)
{
    const QRectF image = imageRect();
    // The box being typed shows in its editor only.
    const std::optional<QUuid> editedText = m_textAnnotation ? std::optional<QUuid>(m_textAnnotation->id) : std::nullopt;
    // While cropping the frame is left out, and the plain picture fills exactly the rectangle that
    // the crop overlay dims.
    if (m_doc->background() != QStringLiteral("None") && m_doc->tool() != EditTool::crop) {
        if (const std::optional<QImage> framed = m_doc->render(m_draft, renderScale, editedText)) {
            // Padding is kept in image pixels: 40 at scale 0.5 adds 20 view points on each side.
            // The frame grows outwards from imageRect, so marks and handles mapped through
            // imageRect stay on the picture. When no framed image comes back, the plain path below
            // is used instead.
            const double padding = m_doc->padding() * m_imageScale;
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(image.adjusted(-padding, -padding, padding, padding), *framed);
            painter.restore();
            return;
        }
    }
    const std::optional<QImage> picture = m_doc->renderAnnotations(m_draft, renderScale, editedText);
    if (!picture) return;
    // Drawn before the picture, which then covers the part beneath it.
    m_shadow.draw(painter, image);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(image, *picture);
    painter.restore();
}

void EditorCanvas::drawSelection(QPainter& painter)
{
    const std::optional<Annotation> selected = m_doc->selectedAnnotation();
    if (!selected) return;
    const std::optional<QRectF> bounds = selected->selectionBounds();
    const EditTool tool = selected->tool;
    const bool lineLike = tool == EditTool::arrow || tool == EditTool::line || tool == EditTool::ruler;
    const QColor accent = Theme::accent(Theme::schemeOf(this));
    painter.setBrush(Qt::NoBrush);
    if (!lineLike && bounds) {
        const QRectF outline = viewRect(*bounds);
        // The accent line of one point runs over a dark one of three, leaving a dark rim of a
        // point on both sides, so the outline stands out on light and on accent-coloured pictures.
        painter.setPen(QPen(black(0.7), 3));
        painter.drawRect(outline);
        painter.setPen(QPen(accent, 1));
        painter.drawRect(outline);
    }
    // Corners are mapped to the view first and the squares built there, so they stay 8 points wide
    // at any zoom, as does the reach at which a press takes them.
    if (m_doc->selectedResizable() && bounds) {
        painter.setPen(QPen(accent, 1));
        painter.setBrush(Qt::white);
        for (const QPointF& corner : {bounds->topLeft(), bounds->topRight(), bounds->bottomLeft(), bounds->bottomRight()}) {
            const QPointF at = viewPoint(corner);
            painter.drawRect(QRectF(at.x() - 4, at.y() - 4, 8, 8));
        }
    }
    if (lineLike) {
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::white);
        for (const QPointF& end : {selected->start, selected->end}) painter.drawEllipse(viewPoint(end), 4, 4);
    }
    if (tool == EditTool::arrow) {
        // The same bendHandle point that cursorAt and pressOnHandles use; a different point here
        // would show the diamond where it cannot be grabbed.
        const QPointF at = viewPoint(AnnotationStrokes::bendHandle(*selected));
        QPainterPath diamond;
        diamond.moveTo(at.x(), at.y() - 5);
        diamond.lineTo(at.x() + 5, at.y());
        diamond.lineTo(at.x(), at.y() + 5);
        diamond.lineTo(at.x() - 5, at.y());
        diamond.closeSubpath();
        painter.setPen(QPen(accent, 1.5));
        painter.setBrush(Qt::white);
        painter.drawPath(diamond);
    }
}

void EditorCanvas::drawCropOverlay(QPainter& painter, const QRectF& rect)
{
    const QRectF image = imageRect();
    const QRectF v = viewRect(rect);
    painter.save();

    QPainterPath dimming;
    // With the odd-even rule the crop area is covered twice and stays unfilled, so only the
    // picture around it is dimmed. The winding rule would darken the crop as well.
    dimming.setFillRule(Qt::OddEvenFill);
    dimming.addRect(image);
    dimming.addRect(v);
    painter.fillPath(dimming, black(0.48));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(black(0.5), 3));
    painter.drawRect(v);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(v);

    // Both sides have to exceed 60 view points, so a crop of 200 by 50 shows no grid. In one 90
    // wide the upright lines stand 30 and 60 from its left edge.
    if (v.width() > 60 && v.height() > 60) {
        QPainterPath thirds;
        for (const double f : {1.0 / 3, 2.0 / 3}) {
            thirds.moveTo(v.left() + v.width() * f, v.top());
            thirds.lineTo(v.left() + v.width() * f, v.bottom());
            thirds.moveTo(v.left(), v.top() + v.height() * f);
            thirds.lineTo(v.right(), v.top() + v.height() * f);
        }
        painter.strokePath(thirds, QPen(black(0.18), 1.5));
        painter.strokePath(thirds, QPen(white(0.6), 0.5));
    }

    for (const CropHandle handle : CropHandles::allCases()) {
        const bool across = handle == CropHandle::top || handle == CropHandle::bottom;
        const bool along = handle == CropHandle::left || handle == CropHandle::right;
        // Flat bars on the top and bottom edges, upright ones at the sides, squares at the
        // corners.
        const QSizeF size = across ? QSizeF(18, 4) : along ? QSizeF(4, 18) : QSizeF(8, 8);
        const QPointF at = CropHandles::point(handle, v);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(at.x() - size.width() / 2, at.y() - size.height() / 2, size.width(), size.height()), 2, 2);
        // The stroke comes first: the fill then covers its inner half and leaves a rim one point
        // wide.
        painter.strokePath(shape, QPen(black(0.4), 2));
        painter.fillPath(shape, Qt::white);
    }

    const QString label = cropLabel(rect);
    const QFont font = cropLabelFont();
    const QFontMetricsF metrics(font, this);
    const QSizeF text(metrics.horizontalAdvance(label), metrics.height());
    const QRectF box = cropLabelBox(v, text, QRectF(this->rect()));
    QPainterPath boxPath;
    boxPath.addRoundedRect(box, 6, 6);
    painter.fillPath(boxPath, black(0.78));
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The offsets are half of the 16 and 10 points that cropLabelBox adds to the text size, which
    // centres the text in its box; change them together.
    painter.drawText(QRectF(box.left() + 8, box.top() + 5, text.width(), text.height()), Qt::AlignLeft | Qt::AlignTop, label);
    painter.restore();
}

QRectF EditorCanvas::cropLabelBox(const QRectF& crop, const QSizeF& text, const QRectF& bounds)
{
    // For a crop from 200 to 400 across with its top at 100 and a text of 60 by 14, x is 300 - 30
    // - 8 = 262 and y is 100 - 14 - 18 = 68. The box is 24 high and ends at 92, 8 points above the
    // crop.
    double x = crop.center().x() - text.width() / 2 - 8;
    x = std::max(x, bounds.left() + 8);
    // Applied after the left limit, so in a view too narrow for both the right edge decides.
    x = std::min(x, bounds.left() + bounds.width() - text.width() - 16);
    // Near the top of the view the box stops 8 points below the edge and may then lie over the
    // crop.
    const double y = std::max(crop.top() - text.height() - 18, bounds.top() + 8);
    return QRectF(x, y, text.width() + 16, text.height() + 10);
}

QString EditorCanvas::cropLabel(const QRectF& rect)
{
    // Fractions are cut off, not rounded: 99.9 reads 99. Infinity and NaN are caught first, since
    // converting them to an integer is undefined.
    const auto whole = [](double value) { return std::isfinite(value) ? QString::number(qint64(std::trunc(value))) : QStringLiteral("0"); };
    return QStringLiteral("%1 × %2 px").arg(whole(rect.width()), whole(rect.height()));
}

} // namespace vesk
