#include "editor/tools/ImageRegions.h"

#include "library/CancellationError.h"
#include "library/ImageTools.h"
#include "library/VeskError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vesk {

namespace {

using Rgba = std::array<double, 4>;

// The image as premultiplied R, G, B, A bytes, rows top to bottom; the bytes every comparison and fit uses.
QImage regionRaster(const QImage& image, const std::function<bool()>& cancelled)
{
    if (cancelled && cancelled()) throw CancellationError();
    const qint64 width = image.width();
    const qint64 height = image.height();
    if (width * height > ImageRegions::pixelLimit || width < 1 || height < 1 || width > ImageTools::maxSide
        || height > ImageTools::maxSide) {
        throw VeskError(QStringLiteral("Crop this image below 32 megapixels before using smart selection or erasing."));
    }
    QImage raster = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (raster.isNull() || raster.size() != image.size()) throw VeskError(QStringLiteral("Could not read screenshot pixels."));
    return raster;
}

struct RegionSample {
    double x = 0;
    double y = 0;
    Rgba color{};
};

// A colour field linear in the normalised position: value at the centre plus change per unit of x and y.
struct RegionPlane {
    Rgba c0{};
    Rgba cx{};
    Rgba cy{};

    Rgba color(double x, double y) const
    {
        Rgba result{};
        for (int c = 0; c < 4; ++c) result[c] = c0[c] + cx[c] * x + cy[c] * y;
        return result;
    }
};

// Least squares of each component against (1, x, y), solved by Gauss-Jordan elimination with partial pivoting.
RegionPlane fitPlane(const std::vector<RegionSample>& samples)
{
    if (samples.size() < 12) throw VeskError(QStringLiteral("Leave some clear background around the object, then try again."));
    double a[3][3] = {};
    Rgba b[3] = {};
    for (const RegionSample& s : samples) {
        const double phi[3] = {1, s.x, s.y};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) a[i][j] += phi[i] * phi[j];
            for (int c = 0; c < 4; ++c) b[i][c] += phi[i] * s.color[c];
        }
    }
    for (int k = 0; k < 3; ++k) {
        int pivot = k;
        for (int r = k + 1; r < 3; ++r) {
            if (std::fabs(a[r][k]) > std::fabs(a[pivot][k])) pivot = r;
        }
        if (std::fabs(a[pivot][k]) <= 1e-8) throw VeskError(QStringLiteral("Leave more background around the object, then try again."));
        std::swap(a[pivot], a[k]);
        std::swap(b[pivot], b[k]);
        const double divisor = a[k][k];
        for (int j = k; j < 3; ++j) a[k][j] /= divisor;
        for (int c = 0; c < 4; ++c) b[k][c] /= divisor;
        for (int r = 0; r < 3; ++r) {
            if (r == k) continue;
            const double factor = a[r][k];
            for (int j = k; j < 3; ++j) a[r][j] -= factor * a[k][j];
            for (int c = 0; c < 4; ++c) b[r][c] -= factor * b[k][c];
        }
    }
    return RegionPlane{b[0], b[1], b[2]};
}

// The largest difference over the four components, in byte units.
double planeError(const RegionPlane& plane, const RegionSample& sample)
{
    const Rgba expected = plane.color(sample.x, sample.y);
    double worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::fabs(expected[c] - sample.color[c]));
    return worst;
}

std::vector<double> sortedErrors(const RegionPlane& plane, const std::vector<RegionSample>& samples)
{
    std::vector<double> errors;
    errors.reserve(samples.size());
    for (const RegionSample& s : samples) errors.push_back(planeError(plane, s));
    std::sort(errors.begin(), errors.end());
    return errors;
}

// The smallest whole-pixel rectangle holding the rectangle, as edges.
struct PixelEdges {
    qint64 minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool contains(qint64 x, qint64 y) const { return x >= minX && x < maxX && y >= minY && y < maxY; }
};

PixelEdges integral(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    return PixelEdges{qint64(std::floor(r.left())), qint64(std::floor(r.top())), qint64(std::ceil(r.right())),
                      qint64(std::ceil(r.bottom()))};
}

uint8_t roundedByte(double value, double upper)
{
    if (std::isnan(value)) return 0;
    return uint8_t(std::clamp(std::round(value), 0.0, upper));
}

} // namespace

ImageRegions::Selection ImageRegions::select(const QImage& image, const QPointF& point, int tolerance,
                                             const std::function<bool()>& cancelled)
{
    const double px = point.x();
    const double py = point.y();
    if (!std::isfinite(px) || !std::isfinite(py) || px < 0 || py < 0 || px >= image.width() || py >= image.height()) {
        throw VeskError(QStringLiteral("Click inside the screenshot to select a flat-color area."));
    }
    const QImage raster = regionRaster(image, cancelled);
    const qint64 width = raster.width();
    const qint64 height = raster.height();
    const uchar* const bits = raster.constBits();
    const qsizetype stride = raster.bytesPerLine();
    const int t = std::clamp(tolerance, 0, 64);

    const qint64 seedX = qint64(px);
    const qint64 seedY = qint64(py);
    const uchar* seed = bits + seedY * stride + seedX * 4;
    std::array<int, 4> low{};
    std::array<int, 4> high{};
    for (int c = 0; c < 4; ++c) {
        low[c] = seed[c] - t;
        high[c] = seed[c] + t;
    }
    const auto matches = [&](qint64 x, qint64 y) {
        const uchar* p = bits + y * stride + x * 4;
        return p[0] >= low[0] && p[0] <= high[0] && p[1] >= low[1] && p[1] <= high[1] && p[2] >= low[2] && p[2] <= high[2]
               && p[3] >= low[3] && p[3] <= high[3];
    };

    // Span fill: 0 unseen, 1 filled, 2 queued; one stack entry per run of the neighbouring rows.
    enum : uint8_t { unseen = 0, filled = 1, queued = 2 };
    std::vector<uint8_t> mark(size_t(width * height), unseen);
    std::vector<uint32_t> stack{uint32_t(seedY * width + seedX)};
    qint64 minX = width, minY = height, maxX = -1, maxY = -1, count = 0;
    while (!stack.empty()) {
        const qint64 index = stack.back();
        stack.pop_back();
        if (cancelled && cancelled()) throw CancellationError();
        const qint64 y = index / width;
        const qint64 x = index % width;
        if (mark[size_t(index)] == filled || !matches(x, y)) continue;
        const qint64 row = y * width;
        qint64 left = x;
        qint64 right = x;
        while (left > 0 && mark[size_t(row + left - 1)] != filled && matches(left - 1, y)) --left;
        while (right + 1 < width && mark[size_t(row + right + 1)] != filled && matches(right + 1, y)) ++right;
        std::fill(mark.begin() + row + left, mark.begin() + row + right + 1, filled);
        count += right - left + 1;
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        for (const qint64 ny : {y - 1, y + 1}) {
            if (ny < 0 || ny >= height) continue;
            const qint64 next = ny * width;
            qint64 nx = left;
            while (nx <= right) {
                if (mark[size_t(next + nx)] == filled || !matches(nx, ny)) {
                    ++nx;
                    continue;
                }
                const qint64 start = nx;
                bool alreadyQueued = false;
                while (nx <= right && mark[size_t(next + nx)] != filled && matches(nx, ny)) {
                    alreadyQueued = alreadyQueued || mark[size_t(next + nx)] == queued;
                    ++nx;
                }
                if (!alreadyQueued) {
                    mark[size_t(next + start)] = queued;
                    stack.push_back(uint32_t(next + start));
                }
            }
        }
    }
    return Selection{QRectF(minX, minY, maxX - minX + 1, maxY - minY + 1), count};
}

QImage ImageRegions::erase(const QImage& image, const QRectF& rect, const QList<QRectF>& protecting,
                           const std::function<bool()>& cancelled)
{
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width()) || !std::isfinite(rect.height())
        || rect.width() == 0 || rect.height() == 0) {
        throw VeskError(QStringLiteral("Drag around the object to erase."));
    }
    PixelEdges r = integral(rect);
    r.minX = std::max<qint64>(r.minX, 0);
    r.minY = std::max<qint64>(r.minY, 0);
    r.maxX = std::min<qint64>(r.maxX, image.width());
    r.maxY = std::min<qint64>(r.maxY, image.height());
    if (r.maxX - r.minX < 2 || r.maxY - r.minY < 2) throw VeskError(QStringLiteral("Select an area at least 2 × 2 pixels."));

    QImage raster = regionRaster(image, cancelled);
    const qint64 width = raster.width();
    const qint64 height = raster.height();
    uchar* const bits = raster.bits();
    if (!bits) throw VeskError(QStringLiteral("Could not read screenshot pixels."));
    const qsizetype stride = raster.bytesPerLine();

    const qint64 w = r.maxX - r.minX;
    const qint64 h = r.maxY - r.minY;
    const double s = double(std::max(w, h));
    const double centreX = (r.minX + r.maxX) / 2.0;
    const double centreY = (r.minY + r.maxY) / 2.0;
    std::vector<PixelEdges> covers;
    covers.reserve(size_t(protecting.size()));
    for (const QRectF& cover : protecting) {
        if (std::isfinite(cover.x()) && std::isfinite(cover.y()) && std::isfinite(cover.width()) && std::isfinite(cover.height())) {
            covers.push_back(integral(cover));
        }
    }
    const auto isProtected = [&covers](qint64 x, qint64 y) {
        return std::any_of(covers.begin(), covers.end(), [x, y](const PixelEdges& e) { return e.contains(x, y); });
    };

    // Three rings of the perimeter, corners left out, thinned so at most about 4096 samples are read.
    const qint64 step = std::max<qint64>(1, qint64(std::ceil(6.0 * double(w + h) / 4096.0)));
    std::vector<RegionSample> samples;
    const auto take = [&](qint64 x, qint64 y) {
        if (x < 0 || y < 0 || x >= width || y >= height || isProtected(x, y)) return;
        const uchar* p = bits + y * stride + x * 4;
        samples.push_back(RegionSample{(x - centreX) / s, (y - centreY) / s, Rgba{double(p[0]), double(p[1]), double(p[2]), double(p[3])}});
    };
    for (qint64 d = 1; d <= 3; ++d) {
        for (qint64 x = r.minX; x < r.maxX; x += step) {
            take(x, r.minY - d);
            take(x, r.maxY + d - 1);
        }
        for (qint64 y = r.minY; y < r.maxY; y += step) {
            take(r.minX - d, y);
            take(r.maxX + d - 1, y);
        }
    }
    const size_t collected = samples.size();
    RegionPlane plane = fitPlane(samples);

    // Two passes drop the samples that belong to other objects near the edge.
    for (int pass = 0; pass < 2; ++pass) {
        if (cancelled && cancelled()) throw CancellationError();
        std::vector<double> errors;
        errors.reserve(samples.size());
        for (const RegionSample& sample : samples) errors.push_back(planeError(plane, sample));
        std::vector<double> sorted = errors;
        std::sort(sorted.begin(), sorted.end());
        const double threshold = std::max(2.5 * sorted[sorted.size() / 2], 6.0);
        std::vector<RegionSample> kept;
        kept.reserve(samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            if (errors[i] <= threshold) kept.push_back(samples[i]);
        }
        samples = std::move(kept);
        plane = fitPlane(samples);
    }
    const std::vector<double> finalErrors = sortedErrors(plane, samples);
    const size_t keptCount = samples.size();
    if (keptCount * 5 < collected * 3 || finalErrors[(keptCount - 1) * 9 / 10] > 18.0) {
        throw VeskError(QStringLiteral("This background is too detailed to erase cleanly. Try a smaller area on a plain background."));
    }

    for (qint64 y = r.minY; y < r.maxY; ++y) {
        if (cancelled && cancelled()) throw CancellationError();
        uchar* line = bits + y * stride;
        for (qint64 x = r.minX; x < r.maxX; ++x) {
            if (isProtected(x, y)) continue;
            const Rgba value = plane.color((x - centreX) / s, (y - centreY) / s);
            uchar* p = line + x * 4;
            p[3] = roundedByte(value[3], 255);
            for (int c = 0; c < 3; ++c) p[c] = roundedByte(value[c], p[3]);
        }
    }
    QImage result = raster.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) throw VeskError(QStringLiteral("Could not finish erasing this object."));
    return result;
}

} // namespace vesk
