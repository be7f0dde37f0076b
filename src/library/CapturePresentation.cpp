/*
 * Frames a capture by building up one canvas from back to front. The render method sizes the
 * canvas from the image plus a margin on each side, paints the backdrop, then the shadow, then the
 * image with its corners cut. The layer with cut corners serves both the shadow and the final
 * drawing, so their outlines match. A backdrop that cannot be painted ends the work with no
 * result.
 */
#include "library/CapturePresentation.h"

#include "library/BackgroundImages.h"
#include "library/DropShadow.h"
#include "library/ImageTools.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

struct GradientColours {
    QColor first;
    QColor second;
};

GradientColours gradientFor(const QString& background)
{
    if (background == QLatin1String("Mint")) return {QColor::fromRgbF(0.17f, 0.40f, 0.34f), QColor::fromRgbF(0.64f, 0.96f, 0.77f)};
    if (background == QLatin1String("Sunset")) return {QColor::fromRgbF(0.98f, 0.55f, 0.39f), QColor::fromRgbF(0.52f, 0.36f, 0.78f)};
    if (background == QLatin1String("Paper")) return {QColor::fromRgbF(0.95f, 0.94f, 0.91f), QColor::fromRgbF(0.86f, 0.87f, 0.88f)};
    return {QColor::fromRgbF(0.10f, 0.13f, 0.20f), QColor::fromRgbF(0.24f, 0.30f, 0.42f)};
}

// Smooth drawing into a rectangle; a strong reduction is resampled first, as bilinear sampling alone would
// alias.
void drawFilling(QPainter& painter, const QRectF& target, const QImage& picture)
{
    // Resampled only when both sides shrink, as with 4000x3000 into 800x600. The empty check
    // covers targets that round to zero pixels. Drawing still uses the unrounded target, so
    // placement stays exact.
    const QSize reduced = target.size().toSize();
    if (!reduced.isEmpty() && reduced.width() < picture.width() && reduced.height() < picture.height()) {
        painter.drawImage(target, picture.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        painter.drawImage(target, picture);
    }
}

// The image with its corners cut round, edges antialiased.
QImage roundedLayer(const QImage& image, double radius)
{
    if (radius <= 0) return image;
    QImage layer = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainterPath outside;
    // With the odd-even rule the inside of the rounded rectangle counts twice and stays unfilled,
    // leaving just the corners to erase. The outer rectangle reaches one pixel past the image,
    // keeping its own edge off the picture.
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(layer.rect()).adjusted(-1, -1, 1, 1));
    outside.addRoundedRect(QRectF(layer.rect()), radius, radius);
    QPainter painter(&layer);
    painter.setRenderHint(QPainter::Antialiasing);
    // Removes what the path covers in proportion to the fill's alpha, so the black never shows.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    painter.fillPath(outside, Qt::black);
    painter.end();
    return layer;
}

// Fills the canvas behind the card; false when the backdrop cannot be drawn.
bool paintBackdrop(QImage& canvas, const CapturePresentation& presentation)
{
    QPainter painter(&canvas);
    const QRectF whole(canvas.rect());
    if (presentation.background == QLatin1String("Custom image")) {
        if (!presentation.customImage) return false;
        // White shows through wherever the custom picture is transparent.
        painter.fillRect(whole, Qt::white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawFilling(painter, BackgroundImages::fillRect(presentation.customImage->size(), whole), *presentation.customImage);
    } else if (presentation.background != QLatin1String("Transparent")) {
        // First colour at the bottom-left corner, second at the top-right.
        const GradientColours colours = gradientFor(presentation.background);
        QLinearGradient gradient(whole.bottomLeft(), whole.topRight());
        gradient.setColorAt(0, colours.first);
        gradient.setColorAt(1, colours.second);
        painter.fillRect(whole, gradient);
    }
    // "Transparent" also ends here, with nothing painted, and counts as success.
    return true;
}

} // namespace

const QStringList& CapturePresentation::backgrounds()
{
    static const QStringList names{QStringLiteral("None"),   QStringLiteral("Transparent"), QStringLiteral("Mint"),
                                   QStringLiteral("Midnight"), QStringLiteral("Sunset"),    QStringLiteral("Paper"),
                                   QStringLiteral("Custom image")};
    return names;
}

std::optional<QImage> CapturePresentation::render(const QImage& image, double scale) const
{
    // Comes before the finite checks, so "None" succeeds whatever the other values are.
    if (background == QLatin1String("None")) return image;
    // Must precede the clamps: std::clamp lets NaN through, and converting that to an integer is
    // undefined.
    if (!std::isfinite(padding) || !std::isfinite(radius) || !std::isfinite(scale)) return std::nullopt;

    const double s = std::clamp(scale, 0.02, 1.0);
    // Truncated to whole pixels: padding 45 at scale 0.25 gives 11, so an image 400 wide needs a
    // canvas of 422. The image itself is not scaled.
    const qint64 margin = qint64(std::clamp(padding, 0.0, 500.0) * s);
    std::optional<QImage> canvas = ImageTools::context(image.width() + 2 * margin, image.height() + 2 * margin);
    if (!canvas || !paintBackdrop(*canvas, *this)) return std::nullopt;

    const QPoint origin{int(margin), int(margin)};
    const double halfShorter = std::min(image.width(), image.height()) / 2.0;
    // Capped at half the shorter side: radius 80 on a 300x100 image at scale 1 becomes 50.
    // Negative radii become 0, which leaves the corners square.
    const double cornerRadius = std::min(std::max(radius, 0.0) * s, halfShorter);
    const QImage layer = roundedLayer(image, cornerRadius);
    // Has to run before the layer is drawn, because the shadow is left out beneath the layer's
    // opaque pixels.
    if (shadow) {
        // Falls 8 units downward, blurred by 28, black at 0.32: one shadow for the whole rounded layer.
        DropShadow::draw(*canvas, layer, origin, QPoint(0, qRound(8 * s)), 28 * s, QColor::fromRgbF(0, 0, 0, 0.32f));
    }
    QPainter painter(&*canvas);
    painter.drawImage(origin, layer);
    // Ended by hand because the return may move the canvas before the painter is destroyed.
    painter.end();
    return canvas;
}

} // namespace vesk
