#include "editor/document/AnnotationTextLayout.h"

#include "editor/document/EditorFonts.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

QString withLineSeparators(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& character : text) {
        if (character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator) {
            character = QChar::LineSeparator;
        }
    }
    return text;
}

// One pass of a running-sum box filter over `count` values spaced by `stride`.
void boxPass(std::vector<float>& values, std::vector<float>& scratch, qsizetype start, qsizetype count,
             qsizetype stride, int radius)
{
    for (qsizetype i = 0; i < count; ++i) scratch[size_t(i)] = values[size_t(start + i * stride)];
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        if (i >= 0 && i < count) sum += scratch[size_t(i)];
    }
    for (qsizetype i = 0; i < count; ++i) {
        values[size_t(start + i * stride)] = sum * scale;
        const qsizetype leaving = i - radius;
        const qsizetype entering = i + radius + 1;
        if (leaving >= 0) sum -= scratch[size_t(leaving)];
        if (entering < count) sum += scratch[size_t(entering)];
    }
}

// Three box passes each way approximate a Gaussian of this deviation; the colour becomes `color`.
QImage blurredShadow(const QImage& layer, double sigma, const QColor& color)
{
    const int width = layer.width();
    const int height = layer.height();
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < width; ++x) alpha[size_t(y) * size_t(width) + size_t(x)] = float(qAlpha(line[x]));
    }
    const int radius = int(std::lround(std::sqrt(4.0 * sigma * sigma + 1.0) / 2.0));
    if (radius > 0) {
        std::vector<float> scratch(size_t(std::max(width, height)));
        for (int pass = 0; pass < 3; ++pass) {
            for (int y = 0; y < height; ++y) boxPass(alpha, scratch, qsizetype(y) * width, width, 1, radius);
            for (int x = 0; x < width; ++x) boxPass(alpha, scratch, x, height, width, radius);
        }
    }
    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    const double opacity = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(int(std::lround(alpha[size_t(y) * size_t(width) + size_t(x)] * opacity)), 0, 255);
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), a));
        }
    }
    return shadow;
}

} // namespace

AnnotationTextLayout::AnnotationTextLayout(const QString& text, const AnnotationTextAttributes& attributes, double width)
    : attributes_(attributes)
    , layout_(std::make_unique<QTextLayout>(withLineSeparators(text), attributes.font, const_cast<QPaintDevice*>(EditorFonts::pixelDevice())))
    , width_(std::max(width, 1.0))
{
    QTextOption option(attributes.alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_->setTextOption(option);

    QTextCharFormat format;
    format.setForeground(attributes.foreground);
    if (attributes.outline) {
        const double strokeWidth = std::abs(attributes.outline->widthPercent) / 100.0 * attributes.font.pointSizeF();
        format.setTextOutline(QPen(attributes.outline->color, strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    }
    layout_->setFormats({QTextLayout::FormatRange{0, int(layout_->text().size()), format}});

    layout_->beginLayout();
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
    const double scale = std::sqrt(std::abs(transform.determinant()));
    if (!(scale > 0) || !std::isfinite(scale)) return;
    const double sigma = shadow.blurRadius * scale / 2;
    const double margin = 3 * sigma + 2 + attributes_.font.pointSizeF() * scale;
    const QRect area = transform.mapRect(QRectF(topLeft, QSizeF(width_, height_)))
                           .adjusted(-margin, -margin, margin, margin)
                           .toAlignedRect();
    if (area.isEmpty() || qint64(area.width()) * area.height() > 64'000'000) return;

    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setTransform(transform * QTransform::fromTranslate(-area.x(), -area.y()));
        drawLines(layerPainter, topLeft);
    }
    const QImage blurred = blurredShadow(layer, sigma, shadow.color);
    painter.save();
    painter.resetTransform();
    // The offset's y grows upwards; image pixels grow downwards.
    painter.drawImage(QPointF(area.x() + shadow.offset.x() * scale, area.y() - shadow.offset.y() * scale), blurred);
    painter.restore();
}

} // namespace vesk
