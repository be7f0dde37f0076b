#include "library/DropShadow.h"

#include <QColorSpace>

#include <array>
#include <cmath>
#include <cstdint>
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

// Averages over 2r+1 samples with a fixed-point reciprocal instead of a division per sample.
struct BoxAverage {
    explicit BoxAverage(int radius)
        : reciprocal((uint32_t(1) << 24) / uint32_t(2 * radius + 1))
    {
    }
    uint8_t operator()(uint32_t sum) const { return uint8_t((uint64_t(sum) * reciprocal + (1u << 23)) >> 24); }
    uint32_t reciprocal;
};

void blurRows(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int width, int height, int radius)
{
    const BoxAverage average(radius);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = in.data() + size_t(y) * width;
        uint8_t* dst = out.data() + size_t(y) * width;
        uint32_t sum = 0;
        for (int x = 0; x < radius && x < width; ++x) sum += src[x];
        for (int x = 0; x < width; ++x) {
            if (x + radius < width) sum += src[x + radius];
            dst[x] = average(sum);
            if (x - radius >= 0) sum -= src[x - radius];
        }
    }
}

// Column sums move down one row at a time, so memory is read row by row.
void blurColumns(const std::vector<uint8_t>& in, std::vector<uint8_t>& out, int width, int height, int radius)
{
    const BoxAverage average(radius);
    std::vector<uint32_t> sums(size_t(width), 0);
    for (int y = 0; y < radius && y < height; ++y) {
        const uint8_t* row = in.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) sums[x] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) {
            const uint8_t* entering = in.data() + size_t(y + radius) * width;
            for (int x = 0; x < width; ++x) sums[x] += entering[x];
        }
        uint8_t* dst = out.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) dst[x] = average(sums[x]);
        if (y - radius >= 0) {
            const uint8_t* leaving = in.data() + size_t(y - radius) * width;
            for (int x = 0; x < width; ++x) sums[x] -= leaving[x];
        }
    }
}

} // namespace

DropShadow::Picture DropShadow::of(const QImage& layer, double blur, const QColor& color)
{
    if (layer.isNull() || !std::isfinite(blur)) return {};
    const auto radii = boxRadii(std::max(blur, 0.0) / 2.0);
    int reach = 0;
    for (int radius : radii) reach += radius;

    const int width = layer.width() + 2 * reach;
    const int height = layer.height() + 2 * reach;
    std::vector<uint8_t> alpha(size_t(width) * height, 0);
    const QImage source = layer.hasAlphaChannel() ? layer.convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
    for (int y = 0; y < layer.height(); ++y) {
        uint8_t* dst = alpha.data() + size_t(y + reach) * width + reach;
        if (source.isNull()) {
            std::fill_n(dst, layer.width(), uint8_t(255));
            continue;
        }
        const auto* row = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < layer.width(); ++x) dst[x] = uint8_t(qAlpha(row[x]));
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

    QImage shadow(width, height, QImage::Format_ARGB32_Premultiplied);
    if (shadow.isNull()) return {};
    const int tintAlpha = color.alpha();
    const int red = color.red(), green = color.green(), blue = color.blue();
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = alpha.data() + size_t(y) * width;
        auto* dst = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = (src[x] * tintAlpha + 127) / 255;
            dst[x] = qRgba((red * a + 127) / 255, (green * a + 127) / 255, (blue * a + 127) / 255, a);
        }
    }
    shadow.setColorSpace(QColorSpace::SRgb);
    return {shadow, QPoint(-reach, -reach)};
}

} // namespace vesk
