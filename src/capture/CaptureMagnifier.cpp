/*
 * Places and paints a pixel loupe beside a point. layout() does the arithmetic without a painter:
 * it finds the image pixel under the point, picks a sample around it that stays inside the image,
 * and chooses a corner for the panel. draw() asks it for the result and paints the panel, the
 * enlarged sample, the outline and the label in that order.
 */
#include "capture/CaptureMagnifier.h"

#include "ui/Brand.h"

#include <QFontDatabase>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vesk::CaptureMagnifier {

namespace {

constexpr int sampleSide = 15;
constexpr double gap = 24;
constexpr double margin = 8;

} // namespace

std::optional<Layout> layout(QSize imageSize, QPointF point, QRectF bounds, QRectF avoid)
{
    const int w = imageSize.width();
    const int h = imageSize.height();
    if (!std::isfinite(point.x()) || !std::isfinite(point.y())) return std::nullopt;
    // Written as !(x > 0) so that a NaN size is refused too.
    if (!(bounds.width() > 0) || !(bounds.height() > 0) || w < 1 || h < 1) return std::nullopt;

    // Clamp in floating point first: a pointer far outside must not overflow the conversion to int.
    const int px = int(std::clamp(std::floor(point.x() * w / bounds.width()), 0.0, double(w - 1)));
    // With 2000 pixels over a height of 1000, y = 400.3 gives pixel 800; the bottom edge, y =
    // 1000, would give 2000 and is held at 1999.
    const int py = int(std::clamp(std::floor(point.y() * h / bounds.height()), 0.0, double(h - 1)));
    const int sw = std::min(w, sampleSide);
    const int sh = std::min(h, sampleSide);
    // Near an edge the sample shifts instead of shrinking: in a width of 100, pixel 98 gives a
    // start of 85, not 91, and is then off centre.
    const int x0 = std::min(std::max(px - sw / 2, 0), w - sw);
    const int y0 = std::min(std::max(py - sh / 2, 0), h - sh);

    const auto place = [&](bool right, bool below) {
        const double x = right ? point.x() + gap : point.x() - panelWidth - gap;
        const double y = below ? point.y() + gap : point.y() - panelHeight - gap;
        return QRectF(std::max(x, bounds.left() + margin), std::max(y, bounds.top() + margin), panelWidth, panelHeight);
    };
    // With bounds from 0 to 1000, a point at 830 would put the right edge at 996, past 992, so the
    // panel goes left.
    const bool right = point.x() + gap + panelWidth <= bounds.right() - margin;
    const bool below = point.y() + gap + panelHeight <= bounds.bottom() - margin;
    QRectF panel = place(right, below);
    if (panel.intersects(avoid)) {
        // The other corners around the pointer, nearest first, as long as one is whole on screen and clear.
        const QRectF room = bounds.adjusted(margin, margin, -margin, -margin);
        // If no corner qualifies, the first placement stays, overlap included.
        for (const auto& [r, b] : {std::pair(right, !below), std::pair(!right, below), std::pair(!right, !below)}) {
            const QRectF other = place(r, b);
            if (room.contains(other) && !other.intersects(avoid)) {
                panel = other;
                break;
            }
        }
    }
    const double x = panel.x();
    const double y = panel.y();

    Layout result;
    result.pixel = QPoint(px, py);
    result.sample = QRect(x0, y0, sw, sh);
    result.panel = panel;
    result.imageArea = QRectF(x + 8, y + 8, imageSide, imageSide);
    // A full sample gives cells of 126 / 15 = 8.4 points, so pixel 98 in a sample starting at 85
    // is outlined 109.2 points in.
    const double cw = imageSide / sw;
    const double ch = imageSide / sh;
    result.cell = QRectF(x + 8 + cw * (px - x0), y + 8 + ch * (py - y0), cw, ch);
    result.labelOrigin = QPointF(x + 9, y + 143);
    result.label = QStringLiteral("%1, %2 px").arg(px).arg(py);
    return result;
}

void draw(QPainter& painter, const QImage& image, QPointF point, QRectF bounds, QRectF avoid)
{
    const auto l = layout(image.size(), point, bounds, avoid);
    if (!l) return;
    const QImage crop = image.copy(l->sample);
    if (crop.isNull()) return;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath panel;
    panel.addRoundedRect(l->panel, 10, 10);
    painter.fillPath(panel, QColor::fromRgbF(0, 0, 0, 0.94f));

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false); // crisp pixel outlines
    // Source mode replaces the panel beneath, so translucent pixels do not blend with its dark
    // fill.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(l->imageArea, crop);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(Qt::NoBrush);
    // The wider black frame goes first and edges the mint line, so the outline shows on light and
    // dark pixels.
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(l->cell.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(Brand::mint(), 1));
    painter.drawRect(l->cell);
    painter.restore();

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(l->labelOrigin, QSizeF(panelWidth - 9, panelHeight - 143)),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, l->label);
    painter.restore();
}

} // namespace vesk::CaptureMagnifier
