/*
 * Paints a fixed picture from constants, back to front: page, dark card, logo, texts and button,
 * so a later item covers an earlier one. Positions are written for an upward y axis and converted
 * by flipped and drawText. Text uses the system font, so its exact pixels depend on the machine.
 */
#include "app/Fixture.h"

#include "ui/Brand.h"
#include "ui/Theme.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace vesk::Fixture {

namespace {

constexpr qreal width = 1200;
constexpr qreal height = 760;

// The layout is given with y growing upwards from the bottom edge; Qt's grows downwards from the top.
QRectF flipped(qreal x, qreal y, qreal w, qreal h)
{
    // The logo at y 520, 100 high, gets its top at 760 − 520 − 100 = 140.
    return QRectF(x, height - y - h, w, h);
}

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

// One line of text whose line box has its lower-left corner at (x, y) of the upward layout.
void drawText(QPainter& painter, const QString& text, qreal x, qreal y, int pixelSize, QFont::Weight weight,
              const QColor& colour)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(colour);
    // QPainter places text by its baseline, which lies one descent above the bottom of the line
    // box. For y 445 the bottom is at 760 − 445 = 315.
    painter.drawText(QPointF(x, height - y - metrics.descent()), text);
}

} // namespace

QImage make()
{
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    // A new QImage has uninitialised pixels, so this fill has to cover the whole canvas.
    painter.fillRect(QRectF(0, 0, width, height), QColor::fromRgbF(0.96f, 0.97f, 0.98f, 1.0f));
    fillRounded(painter, flipped(80, 80, 1040, 600), 24, Brand::ink());
    painter.drawImage(flipped(125, 520, 100, 100), Brand::image(100, false, false));
    drawText(painter, QStringLiteral("A sharper way to share."), 135, 445, 48, QFont::DemiBold, Qt::white);
    drawText(painter, QStringLiteral("Capture. Annotate. Make your point."), 138, 390, 25, QFont::Normal,
             Theme::lightGray());
    fillRounded(painter, flipped(138, 255, 280, 64), 12, Brand::mint());
    // The label starts 168 − 138 = 30 pixels inside the button, and its line box 272 − 255 = 17
    // above the button's bottom edge.
    drawText(painter, QStringLiteral("Start with Vesk"), 168, 272, 24, QFont::DemiBold, Brand::ink());
    drawText(painter, QStringLiteral("Private by default  •  Made for Linux"), 138, 150, 20, QFont::Normal,
             Theme::lightGray());
    // Ends the painting before the image is handed over, so no painter is still active on it.
    painter.end();
    return image;
}

} // namespace vesk::Fixture
