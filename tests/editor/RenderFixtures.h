/*
 * Helpers for tests that look at rendered pixels: one paints marks over a copy of an image,
 * another makes a patterned base, and the rest read, count or compare colours in the result.
 */
#pragma once

#include "EditorFixtures.h"

#include "editor/document/AnnotationRenderer.h"

#include <QPainter>
#include <QSet>

namespace vesk::testing {

// The marks drawn over a copy of `base` at its own size (or `factor` times it).
inline QImage drawn(const QList<Annotation>& marks, const QImage& base, double factor = 1,
                    const AnnotationRenderer::OverlayLookup& lookup = {})
{
    QImage bitmap = base.scaled(base.size() * factor).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&bitmap);
    painter.scale(factor, factor);
    // The painter is already scaled, so the renderer gets the unscaled base size and marks stay in
    // base coordinates: at factor 2 a mark at x 10 lands on pixel 20.
    AnnotationRenderer::drawAnnotations(marks, painter, base.width(), base.height(), lookup);
    painter.end();
    return bitmap;
}

inline QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// Every pixel differs from its neighbours: a fixture whose averages tell cells apart.
inline QImage noise(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        // For example, pixel (1, 0) is (37, 7, 0) and pixel (0, 1) is (11, 53, 0). qRgb makes them
        // opaque, so premultiplying changes nothing.
        for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 7 + y * 53) % 256, (x * y) % 256));
    }
    return image;
}

inline qsizetype distinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    // QRect's bottom() and right() are the last row and column inside the area, hence the
    // inclusive loops. The area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours.size();
}

inline bool near(const QColor& actual, const QColor& expected, int tolerance = 2)
{
    return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
           && std::abs(actual.blue() - expected.blue()) <= tolerance && std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

} // namespace vesk::testing
