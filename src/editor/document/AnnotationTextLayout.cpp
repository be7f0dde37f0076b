/*
 * Breaks a text into lines of a given width and paints them, with a slant, outline or blurred
 * shadow where the attributes ask for it. All layout happens in the constructor, so the height,
 * line count and drawing afterwards read the same finished lines. A shadow is made by painting
 * those lines into a separate image in device pixels and blurring that, before the words
 * themselves go on top.
 */
#include "editor/document/AnnotationTextLayout.h"

#include "editor/document/EditorFonts.h"
#include "library/DropShadow.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

QString withLineSeparators(QString text)
{
    // Pairs go first; otherwise the loop would turn each one into two separators and add an empty
    // line. QTextLayout handles a single paragraph, so breaks inside it have to be line
    // separators.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& character : text) {
        if (character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator) {
            character = QChar::LineSeparator;
        }
    }
    return text;
}

} // namespace

AnnotationTextLayout::AnnotationTextLayout(const QString& text, const AnnotationTextAttributes& attributes, double width)
    : attributes_(attributes)
    , layout_(std::make_unique<QTextLayout>(withLineSeparators(text), attributes.font, const_cast<QPaintDevice*>(EditorFonts::pixelDevice())))
    , width_(std::max(width, 1.0))
{
    QTextOption option(attributes.alignment);
    // A word wider than the line is broken inside instead of running past the edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);

    QTextCharFormat format;
    format.setForeground(attributes.foreground);
    if (attributes.outline) {
        // Only the size of the percentage counts, not its sign: -4 at 40 points gives a stroke of
        // 1.6.
        const double strokeWidth = std::abs(attributes.outline->widthPercent) / 100.0 * attributes.font.pointSizeF();
        format.setTextOutline(QPen(attributes.outline->color, strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    layout_->setFormats({QTextLayout::FormatRange{0, int(layout_->text().size()), format}});

    layout_->beginLayout();
    // Each line is placed at the height summed so far. Leading is switched on before the height is
    // read, so it is part of both the spacing and the total.
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, height_));
        height_ += line.height();
    }
    layout_->endLayout();
}

AnnotationTextLayout::~AnnotationTextLayout() = default;

double AnnotationTextLayout::height() const
{
    return height_;
}

int AnnotationTextLayout::lineCount() const
{
    return layout_->lineCount();
}

void AnnotationTextLayout::draw(QPainter& painter, const QPointF& topLeft) const
{
    if (attributes_.shadow) drawShadow(painter, topLeft);
    drawLines(painter, topLeft);
}

// Serves both the visible words and the shadow's layer, so the two have the same shapes.
void AnnotationTextLayout::drawLines(QPainter& painter, const QPointF& topLeft) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(attributes_.foreground);
    for (int i = 0; i < layout_->lineCount(); ++i) {
        const QTextLine line = layout_->lineAt(i);
        if (attributes_.obliqueness != 0) {
            // Slant about the baseline: glyphs lean right as they rise.
            const double baseline = topLeft.y() + line.y() + line.ascent();
            painter.save();
            painter.translate(0, baseline);
            // A point 10 above the baseline moves right by 1.8 at an obliqueness of 0.18, while
            // points on the baseline stay put. Every line has its own baseline, hence the save and
            // restore around each.
            painter.shear(-attributes_.obliqueness, 0);
            painter.translate(0, -baseline);
            line.draw(&painter, topLeft);
            painter.restore();
        } else {
            line.draw(&painter, topLeft);
        }
    }
    painter.restore();
}

void AnnotationTextLayout::drawShadow(QPainter& painter, const QPointF& topLeft) const
{
    const auto& shadow = *attributes_.shadow;
    const QTransform transform = painter.transform();
    // The transform's average enlargement: doubling both axes has determinant 4 and gives 2. A
    // transform that flattens everything gives 0, and no shadow is drawn.
    const double scale = std::sqrt(std::abs(transform.determinant()));
    if (!(scale > 0) || !std::isfinite(scale)) return;
    // Glyphs may reach a little beyond their line box (italics, outlines).
    const double margin = 2 + attributes_.font.pointSizeF() * scale / 2;
    const QRect area = transform.mapRect(QRectF(topLeft, QSizeF(width_, height_)))
                           .adjusted(-margin, -margin, margin, margin)
                           .toAlignedRect();
    // Checked before any image is allocated, in 64 bits so the product cannot overflow. Past the
    // limit only the shadow is dropped; the words are still drawn.
    if (area.isEmpty() || qint64(area.width()) * area.height() > 64'000'000) return;

    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels until it is filled.
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        // The painter's own transform applies first, then the shift that brings the area's corner
        // to the layer's origin. The inner block ends this painter before the layer is read.
        layerPainter.setTransform(transform * QTransform::fromTranslate(-area.x(), -area.y()));
        drawLines(layerPainter, topLeft);
    }
    // The offset's y grows upwards; image pixels grow downwards.
    const double blur = shadow.blurRadius * scale;
    const QPoint offset(qRound(shadow.offset.x() * scale), qRound(-shadow.offset.y() * scale));
    // Leaves room on every side for the blur and the shift: a blur of 4.8 and an offset of (0, 3)
    // give 8 + 2 + 3 = 13.
    const int pad = int(std::ceil(std::max(blur, 0.0) * 1.5)) + 2 + std::max(std::abs(offset.x()), std::abs(offset.y()));
    QImage shade(area.size() + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    shade.fill(Qt::transparent);
    DropShadow::draw(shade, layer, QPoint(pad, pad), offset, blur, shadow.color);
    painter.save();
    // The shade is already in device pixels, so the painter's transform would apply a second time.
    painter.resetTransform();
    painter.drawImage(QPointF(area.x() - pad, area.y() - pad), shade);
    painter.restore();
}

} // namespace vesk
