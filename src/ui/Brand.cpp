/*
 * Paints the logo into a fresh transparent image: the optional tile first, then an open V-shaped
 * stroke and two corner brackets over it. Coordinates and stroke widths are fractions of the size,
 * so one set of numbers serves every size and density.
 */
#include "ui/Brand.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vesk::Brand {

QColor mint()
{
    return QColor::fromRgbF(0.48f, 0.94f, 0.74f, 1.0f);
}

QColor ink()
{
    return QColor::fromRgbF(0.055f, 0.085f, 0.1f, 1.0f);
}

QImage image(qreal size, bool appIcon, bool templateImage, qreal devicePixelRatio)
{
    // At least one pixel, since an image of zero width is null and cannot be painted on. Size 16
    // at density 1.5 gives 24 pixels.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // Has to precede the painter, whose units then are points and not pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);

    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is laid out with y growing upwards from the bottom edge.
    painter.translate(0, size);
    painter.scale(1, -1);

    const qreal s = size;
    if (appIcon) {
        const QRectF tile(0.065 * s, 0.065 * s, 0.87 * s, 0.87 * s);
        // With y flipped, bottom() is the upper edge on screen, so the tile darkens downwards to
        // the ink.
        QLinearGradient fill(0, tile.bottom(), 0, tile.top());
        fill.setColorAt(0, QColor::fromRgbF(0.12f, 0.19f, 0.19f, 1.0f));
        fill.setColorAt(1, ink());
        QPainterPath outline;
        outline.addRoundedRect(tile, 0.2 * s, 0.2 * s);
        painter.fillPath(outline, fill);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 0.003 * s));
        painter.drawPath(outline);
    }

    const QColor strokeColour = templateImage ? QColor(Qt::black) : mint();
    // At size 100 the icon's margin is 12 and w is 76, so at(0.5, 0.29) lands on (50, 34.04).
    const qreal margin = appIcon ? 0.12 * s : 0;
    const qreal w = s - 2 * margin;
    const auto at = [&](qreal a, qreal b) { return QPointF(margin + a * w, margin + b * w); };
    painter.setBrush(Qt::NoBrush);

    QPainterPath letter(at(0.26, 0.71));
    letter.lineTo(at(0.5, 0.29));
    letter.lineTo(at(0.74, 0.71));
    painter.setPen(QPen(strokeColour, 0.105 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(letter);

    QPainterPath brackets(at(0.13, 0.67));
    brackets.lineTo(at(0.13, 0.87));
    brackets.lineTo(at(0.33, 0.87));
    // Starts a second subpath; a lineTo here would join the two brackets.
    brackets.moveTo(at(0.67, 0.13));
    brackets.lineTo(at(0.87, 0.13));
    brackets.lineTo(at(0.87, 0.33));
    painter.setPen(QPen(strokeColour, 0.047 * w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(brackets);
    painter.end();

    result.setText(QStringLiteral("template"), templateImage ? QStringLiteral("true") : QStringLiteral("false"));
    return result;
}

} // namespace vesk::Brand
