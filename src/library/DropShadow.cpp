#include "library/DropShadow.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

constexpr int passes = 3;

// Radii of three box filters whose succession approximates a Gaussian of the given sigma.
std::array<int, passes> boxRadii(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes)
                     / (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, passes> radii{};
    for (int i = 0; i < passes; ++i) radii[i] = ((i < lowerCount ? lower : upper) - 1) / 2;
    return radii;
}

// Averages over 2r+1 samples with a fixed-point reciprocal instead of a division per sample (sums stay
// below 2^13, so the product fits 32 bits).
struct BoxAverage {
    explicit BoxAverage(int radius)
        : reciprocal((uint32_t(1) << 23) / uint32_t(2 * radius + 1))
    {
    }
    uint8_t operator()(uint32_t sum) const { return uint8_t((sum * reciprocal + (1u << 22)) >> 23); }
    uint32_t reciprocal;
};

bool sameRow(const uint8_t* a, const uint8_t* b, int width)
{
    return std::memcmp(a, b, size_t(width)) == 0;
}

// Rows equal to the one before (the margins, the inside of an opaque card) reuse its result.
void blurRows(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int width, int height, int radius)
{
    const BoxAverage average(radius);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = in.data() + size_t(y) * width;
        uint8_t* dst = out.data() + size_t(y) * width;
        if (y > 0 && sameRow(src, src - width, width)) {
            std::memcpy(dst, dst - width, size_t(width));
            continue;
        }
        uint32_t sum = 0;
        for (int x = 0; x < radius && x < width; ++x) sum += src[x];
        for (int x = 0; x < width; ++x) {
            if (x + radius < width) sum += src[x + radius];
            dst[x] = average(sum);
            if (x - radius >= 0) sum -= src[x - radius];
        }
    }
}

// Column sums move down one row at a time, so memory is read row by row. When the row entering the window
// equals the one leaving it, the sums and so the result row stay as they were.
void blurColumns(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int width, int height, int radius)
{
    const BoxAverage average(radius);
    std::vector<uint32_t> sums(size_t(width), 0);
    const auto row = [&](int y) { return in.data() + size_t(y) * width; };
    for (int y = 0; y < radius && y < height; ++y) {
        const uint8_t* src = row(y);
        for (int x = 0; x < width; ++x) sums[x] += src[x];
    }
    for (int y = 0; y < height; ++y) {
        const int entering = y + radius < height ? y + radius : -1;
        const int leaving = y - radius - 1;
        uint8_t* dst = out.data() + size_t(y) * width;
        const bool unchanged = (entering < 0 && leaving < 0)
                               || (entering >= 0 && leaving >= 0 && sameRow(row(entering), row(leaving), width));
        if (y > 0 && unchanged) {
            std::memcpy(dst, dst - width, size_t(width));
            continue;
        }
        if (entering >= 0) {
            const uint8_t* src = row(entering);
            for (int x = 0; x < width; ++x) sums[x] += src[x];
        }
        if (leaving >= 0) {
            const uint8_t* src = row(leaving);
            for (int x = 0; x < width; ++x) sums[x] -= src[x];
        }
        for (int x = 0; x < width; ++x) dst[x] = average(sums[x]);
    }
}

} // namespace

void DropShadow::draw(QImage& canvas, const QImage& layer, QPoint position, QPoint offset, double blur,
                      const QColor& color)
{
    Q_ASSERT(canvas.format() == QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull() || canvas.isNull() || !std::isfinite(blur)) return;
    const auto radii = boxRadii(std::max(blur, 0.0) / 2.0);
    int reach = 0;
    for (int radius : radii) reach += radius;

    // The layer's alpha with room around it for everything the blur can reach.
    const int layerWidth = layer.width();
    const int layerHeight = layer.height();
    const int width = layerWidth + 2 * reach;
    const int height = layerHeight + 2 * reach;
    std::vector<uint8_t> alpha(size_t(width) * height, 0);
    const QImage source = layer.hasAlphaChannel() ? layer.convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
    const auto sourceRow = [&](int y) { return reinterpret_cast<const QRgb*>(source.constScanLine(y)); };
    for (int y = 0; y < layerHeight; ++y) {
        uint8_t* dst = alpha.data() + size_t(y + reach) * width + reach;
        if (source.isNull()) {
            std::fill_n(dst, layerWidth, uint8_t(255));
            continue;
        }
        const QRgb* row = sourceRow(y);
        for (int x = 0; x < layerWidth; ++x) dst[x] = uint8_t(qAlpha(row[x]));
    }

    std::vector<uint8_t> scratch(alpha.size());
    for (int radius : radii) {
        if (radius == 0) continue;
        blurRows(alpha, scratch, width, height, radius);
        alpha.swap(scratch);
    }
    for (int radius : radii) {
        if (radius == 0) continue;
        blurColumns(alpha, scratch, width, height, radius);
        alpha.swap(scratch);
    }

    // The tinted, premultiplied pixel for each blurred alpha value, blended source-over, except where the
    // layer drawn afterwards will hide it.
    std::array<QRgb, 256> tint{};
    for (int value = 0; value < 256; ++value) {
        const int a = (value * color.alpha() + 127) / 255;
        tint[value] = qRgba((color.red() * a + 127) / 255, (color.green() * a + 127) / 255,
                            (color.blue() * a + 127) / 255, a);
    }
    const auto blend = [](QRgb shade, QRgb under) {
        const uint32_t keep = 255 - qAlpha(shade);
        const auto scaled = [keep](uint32_t channel) {
            const uint32_t t = channel * keep + 128;
            return int((t + (t >> 8)) >> 8);
        };
        return shade + qRgba(scaled(qRed(under)), scaled(qGreen(under)), scaled(qBlue(under)), scaled(qAlpha(under)));
    };
    const QPoint shadowOrigin = position + offset - QPoint(reach, reach);
    for (int cy = std::max(0, shadowOrigin.y()); cy < std::min(canvas.height(), shadowOrigin.y() + height); ++cy) {
        const uint8_t* src = alpha.data() + size_t(cy - shadowOrigin.y()) * width - shadowOrigin.x();
        auto* dst = reinterpret_cast<QRgb*>(canvas.scanLine(cy));
        const int layerY = cy - position.y();
        const bool layerRow = layerY >= 0 && layerY < layerHeight;
        const QRgb* cover = layerRow && !source.isNull() ? sourceRow(layerY) - position.x() : nullptr;
        const int endX = std::min(canvas.width(), shadowOrigin.x() + width);
        for (int cx = std::max(0, shadowOrigin.x()); cx < endX; ++cx) {
            if (layerRow && cx >= position.x() && cx < position.x() + layerWidth) {
                if (!cover) {
                    cx = position.x() + layerWidth - 1; // an opaque layer hides the whole span
                    continue;
                }
                if (qAlpha(cover[cx]) == 255) continue;
            }
            if (src[cx] != 0) dst[cx] = blend(tint[src[cx]], dst[cx]);
        }
    }
}

} // namespace vesk
