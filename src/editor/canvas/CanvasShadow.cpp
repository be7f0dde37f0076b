/*
 * Paints a soft shadow around a rectangle from one small blurred square. Drawing rebuilds that
 * square only when there is none yet or the device pixel ratio has changed, then lays it out as a
 * three-by-three grid: corners keep their size, edges stretch a one-pixel strip, and the centre is
 * left out. The square is measured in device pixels, so its extent is divided by the ratio before
 * it is placed around the rectangle.
 */
#include "editor/canvas/CanvasShadow.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vesk {

namespace {

constexpr double blurRadius = 14;
constexpr double shadowOffset = 3;
constexpr double shadowAlpha = 0.14;

// Three box blurs of one row or column make a close Gaussian.
void blurLine(std::vector<float>& values, int start, int stride, int count, int radius)
{
    std::vector<float> line(count);
    for (int pass = 0; pass < 3; ++pass) {
        // Each pass reads from a copy, so values already smoothed do not feed into their
        // neighbours. Samples past the ends count as zero while the divisor stays the full box
        // width, which makes the ends fade.
        for (int i = 0; i < count; ++i) line[i] = values[start + i * stride];
        for (int i = 0; i < count; ++i) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int j = i + k;
                if (j >= 0 && j < count) sum += line[j];
            }
            values[start + i * stride] = sum / float(2 * radius + 1);
        }
    }
}

} // namespace

void CanvasShadow::makeTile(double ratio)
{
    // The blur radius is about two standard deviations; the blur reaches three.
    const double sigma = blurRadius * ratio / 2;
    m_extent = int(std::ceil(3 * sigma));
    // At ratio 1, sigma is 7 and the extent 21: the tile is 85 wide with a solid 43-pixel square
    // inside, and three passes of radius 7 spread it by exactly 21.
    const int size = 4 * m_extent + 1;
    std::vector<float> alpha(size_t(size) * size, 0.0f);
    for (int y = m_extent; y < size - m_extent; ++y) {
        for (int x = m_extent; x < size - m_extent; ++x) alpha[size_t(y) * size + x] = 1;
    }
    // Box width for three passes of a given sigma: sqrt(12 σ² / 3 + 1).
    const int box = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    for (int y = 0; y < size; ++y) blurLine(alpha, y * size, 1, size, box);
    for (int x = 0; x < size; ++x) blurLine(alpha, x, size, size, box);
    m_tile = QImage(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_tile.scanLine(y));
        // Premultiplied black has zero colour at every opacity, so only alpha varies, up to 36 of
        // 255.
        for (int x = 0; x < size; ++x) line[x] = qRgba(0, 0, 0, qRound(std::clamp(alpha[size_t(y) * size + x], 0.0f, 1.0f) * shadowAlpha * 255));
    }
    m_ratio = ratio;
}

void CanvasShadow::draw(QPainter& painter, const QRectF& rect)
{
    if (rect.isEmpty()) return;
    const double ratio = painter.device() ? std::max(painter.device()->devicePixelRatioF(), 1.0) : 1.0;
    if (m_tile.isNull() || m_ratio != ratio) makeTile(ratio);

    // The tile's outer band of 2 × extent pixels holds the fading edge: half outside the rectangle, half under it.
    const double reach = m_extent / ratio;
    const double band = 2 * reach;
    const QRectF outer = rect.translated(0, shadowOffset).adjusted(-reach, -reach, reach, reach);
    const double tile = m_tile.width();
    const double edge = 2 * m_extent;
    // At ratio 1 a rectangle 200 wide has an outer width of 242: two bands of 42 and 158 between
    // them.
    const double middleWidth = std::max(outer.width() - 2 * band, 0.0);
    const double middleHeight = std::max(outer.height() - 2 * band, 0.0);
    const double xs[] = {outer.left(), outer.left() + band, outer.left() + band + middleWidth};
    const double ys[] = {outer.top(), outer.top() + band, outer.top() + band + middleHeight};
    const double widths[] = {band, middleWidth, band};
    const double heights[] = {band, middleHeight, band};
    // The stretched strip is the tile's centre pixel, 42 + 1 + 42 = 85 at ratio 1; the tile is
    // square and symmetric, so rows use the same numbers.
    const double sourceXs[] = {0, edge, edge + 1};
    const double sourceWidths[] = {edge, 1, tile - edge - 1};
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (row == 1 && column == 1) continue; // under the opaque picture
            if (widths[column] <= 0 || heights[row] <= 0) continue;
            painter.drawImage(QRectF(xs[column], ys[row], widths[column], heights[row]), m_tile,
                              QRectF(sourceXs[column], sourceXs[row], sourceWidths[column], sourceWidths[row]));
        }
    }
    painter.restore();
}

} // namespace vesk
