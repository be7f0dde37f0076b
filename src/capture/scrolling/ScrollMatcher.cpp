#include "capture/scrolling/ScrollMatcher.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace vesk {

namespace {

constexpr int fingerprintSamples = ScrollMatcher::Fingerprint::samples;
constexpr int coarseLines = 420;
constexpr double unchangedScore = 0.45;
constexpr double coarseLimit = 24;
constexpr double fineLimit = 6.0;
constexpr double ambiguityMargin = 0.6;
constexpr int ambiguityDistance = 5;
// Mean grey difference over a line above which two lines show different content: a blinking text cursor
// alters a sample or two, a line drawn with other text many.
constexpr double disagreeingLine = 2.5;

// Grey is a weighted sum (77 R + 150 G + 29 B, 256 times the grey level) averaged over boxes: a box filter
// keeps a coarse fingerprint independent of which source lines a point sampler would happen to hit.
inline std::uint32_t weightedGrey(QRgb pixel)
{
    return 77u * qRed(pixel) + 150u * qGreen(pixel) + 29u * qBlue(pixel);
}

// Sums of weighted grey for every pixel line along the axis, in each of the 64 bins across it. A frame is
// read once; the coarse and full fingerprints are both reduced from these sums.
struct FingerprintLineSums {
    int length = 0;
    std::vector<std::uint32_t> sums; // length × 64
    std::array<int, fingerprintSamples> binWidths{};
};

std::optional<FingerprintLineSums> fingerprintLineSums(const QImage& frame, ScrollAxis axis)
{
    const bool vertical = axis == ScrollAxis::vertical;
    const int length = vertical ? frame.height() : frame.width();
    const int across = vertical ? frame.width() : frame.height();
    const int margin = across > 24 ? across / 25 : 1;
    const int kept = across - 2 * margin;
    if (length < 1 || kept < 1) return std::nullopt;

    const QImage::Format format = frame.format();
    const QImage image = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
                                 || format == QImage::Format_ARGB32_Premultiplied
                             ? frame
                             : frame.convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return std::nullopt;

    // Bin k covers the kept positions [starts[k], ends[k]); narrow frames repeat positions so no bin is empty.
    std::array<int, fingerprintSamples> starts{};
    std::array<int, fingerprintSamples> ends{};
    FingerprintLineSums result;
    for (int k = 0; k < fingerprintSamples; ++k) {
        starts[k] = int(qint64(k) * kept / fingerprintSamples);
        ends[k] = std::max(int(qint64(k + 1) * kept / fingerprintSamples), starts[k] + 1);
        result.binWidths[k] = ends[k] - starts[k];
    }
    result.length = length;
    result.sums.assign(std::size_t(length) * fingerprintSamples, 0);

    if (vertical) {
        std::vector<std::uint32_t> prefix(std::size_t(kept) + 1, 0);
        for (int y = 0; y < length; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + margin;
            for (int x = 0; x < kept; ++x) prefix[x + 1] = prefix[x] + weightedGrey(row[x]);
            std::uint32_t* line = result.sums.data() + std::size_t(y) * fingerprintSamples;
            for (int k = 0; k < fingerprintSamples; ++k) line[k] = prefix[ends[k]] - prefix[starts[k]];
        }
    } else {
        std::vector<std::uint32_t> column(std::size_t(length), 0);
        for (int k = 0; k < fingerprintSamples; ++k) {
            std::fill(column.begin(), column.end(), 0);
            for (int y = margin + starts[k]; y < margin + ends[k]; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < length; ++x) column[x] += weightedGrey(row[x]);
            }
            for (int x = 0; x < length; ++x) result.sums[std::size_t(x) * fingerprintSamples + k] = column[x];
        }
    }
    return result;
}

// Line j of an n-line fingerprint. At full length it is pixel line j; shortened, it averages the pixel
// lines of a window two lines wide centred on it, [(j − ½)·L/n, (j + 1½)·L/n): a shift that falls between
// two coarse lines then still scores low at its nearest line (a window one line wide missed up to one
// shift in ten on 2,000-pixel frames).
ScrollMatcher::Fingerprint reducedFingerprint(const FingerprintLineSums& lines, int n)
{
    ScrollMatcher::Fingerprint print;
    print.length = n;
    print.values.resize(std::size_t(n) * fingerprintSamples);
    for (int j = 0; j < n; ++j) {
        qint64 first = qint64(j) * lines.length / n; // at or beyond full length: the pixel line under it
        qint64 last = first + 1;
        if (n < lines.length) {
            first = std::max<qint64>(0, qint64(2 * j - 1) * lines.length / (2 * n));
            last = std::min<qint64>(lines.length, qint64(2 * j + 3) * lines.length / (2 * n));
        }
        for (int k = 0; k < fingerprintSamples; ++k) {
            std::uint64_t sum = 0;
            for (qint64 i = first; i < last; ++i) sum += lines.sums[std::size_t(i) * fingerprintSamples + k];
            const std::uint64_t count = std::uint64_t(last - first) * std::uint64_t(lines.binWidths[k]) * 256;
            print.values[std::size_t(j) * fingerprintSamples + k] = std::uint8_t((sum + count / 2) / count);
        }
    }
    return print;
}

// The even samples of every line packed together: scoring reads only those, 32 contiguous bytes a line.
struct PackedFingerprint {
    int length = 0;
    std::vector<std::uint8_t> values; // length × 32
};

constexpr int packedSamples = fingerprintSamples / 2;

PackedFingerprint packedFingerprint(const ScrollMatcher::Fingerprint& print)
{
    PackedFingerprint packed;
    packed.length = print.length;
    packed.values.resize(std::size_t(print.length) * packedSamples);
    for (std::size_t i = 0; i < packed.values.size(); ++i) packed.values[i] = print.values[i * 2];
    return packed;
}

// Mean absolute grey difference between line i + d of `a` and line i of `b`, over every third line of the
// overlap inside a border and every second sample; infinity when the overlap is too short.
double shiftScore(const PackedFingerprint& a, const PackedFingerprint& b, int d)
{
    const int overlap = a.length - d;
    const int border = overlap > 23 ? overlap / 12 : 2;
    if (overlap <= 2 * border) return std::numeric_limits<double>::infinity();
    std::uint64_t sum = 0;
    std::uint64_t count = 0;
    for (int i = border; i < overlap - border; i += 3) {
        const std::uint8_t* lineA = a.values.data() + std::size_t(i + d) * packedSamples;
        const std::uint8_t* lineB = b.values.data() + std::size_t(i) * packedSamples;
        unsigned lineSum = 0;
        for (int k = 0; k < packedSamples; ++k) lineSum += unsigned(std::abs(int(lineA[k]) - int(lineB[k])));
        sum += lineSum;
        count += packedSamples;
    }
    return double(sum) / double(std::max<std::uint64_t>(count, 1));
}

struct ShiftCandidate {
    int displacement;
    double score;
};

void sortCandidates(std::vector<ShiftCandidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const ShiftCandidate& a, const ShiftCandidate& b) { return a.score < b.score; });
}

} // namespace

std::optional<ScrollMatcher::Fingerprint> ScrollMatcher::Fingerprint::make(const QImage& frame, ScrollAxis axis,
                                                                           std::optional<int> length)
{
    const std::optional<FingerprintLineSums> lines = fingerprintLineSums(frame, axis);
    if (!lines) return std::nullopt;
    const int n = length.value_or(lines->length);
    if (n < 1) return std::nullopt;
    return reducedFingerprint(*lines, n);
}

ScrollMatcher::FixedBands ScrollMatcher::fixedBands(const QImage& previous, const QImage& next, ScrollAxis axis)
{
    if (previous.size() != next.size() || previous.format() != next.format() || previous.depth() != 32) return {};
    const bool vertical = axis == ScrollAxis::vertical;
    const int length = vertical ? previous.height() : previous.width();
    const int across = vertical ? previous.width() : previous.height();
    const auto alike = [&](int line) {
        if (vertical) {
            return std::memcmp(previous.constScanLine(line), next.constScanLine(line), std::size_t(across) * 4) == 0;
        }
        for (int y = 0; y < across; ++y) {
            if (reinterpret_cast<const QRgb*>(previous.constScanLine(y))[line]
                != reinterpret_cast<const QRgb*>(next.constScanLine(y))[line]) {
                return false;
            }
        }
        return true;
    };
    FixedBands bands;
    while (bands.leading < length && alike(bands.leading)) ++bands.leading;
    if (bands.leading == length) return bands;
    while (alike(length - 1 - bands.trailing)) ++bands.trailing;
    return bands;
}

QImage ScrollMatcher::movingPart(const QImage& frame, ScrollAxis axis, const FixedBands& bands)
{
    if (bands == FixedBands{}) return frame;
    const bool vertical = axis == ScrollAxis::vertical;
    const int kept = (vertical ? frame.height() : frame.width()) - bands.leading - bands.trailing;
    if (kept <= 0 || frame.depth() != 32) return {};
    if (vertical) {
        return QImage(frame.constScanLine(bands.leading), frame.width(), kept, frame.bytesPerLine(), frame.format());
    }
    return QImage(frame.constScanLine(0) + std::size_t(bands.leading) * 4, kept, frame.height(), frame.bytesPerLine(),
                  frame.format());
}

std::optional<int> ScrollMatcher::displacement(const QImage& previous, const QImage& next, ScrollAxis axis)
{
    if (previous.size() != next.size()) return std::nullopt;
    const bool vertical = axis == ScrollAxis::vertical;
    const int length = vertical ? previous.height() : previous.width();
    const int across = vertical ? previous.width() : previous.height();
    if (across < 40 || length < 80) return std::nullopt;

    const std::optional<FingerprintLineSums> previousLines = fingerprintLineSums(previous, axis);
    const std::optional<FingerprintLineSums> nextLines = fingerprintLineSums(next, axis);
    if (!previousLines || !nextLines) return std::nullopt;

    const int n = std::min(length, coarseLines);
    const PackedFingerprint coarseA = packedFingerprint(reducedFingerprint(*previousLines, n));
    const PackedFingerprint coarseB = packedFingerprint(reducedFingerprint(*nextLines, n));
    if (shiftScore(coarseA, coarseB, 0) < unchangedScore) return 0;

    std::vector<ShiftCandidate> coarse;
    const int coarseRange = int(std::floor(0.78 * n));
    for (int d = 1; d <= coarseRange; ++d) coarse.push_back({d, shiftScore(coarseA, coarseB, d)});
    sortCandidates(coarse);
    if (coarse.empty() || coarse.front().score >= coarseLimit) return std::nullopt;

    const PackedFingerprint fullA = packedFingerprint(reducedFingerprint(*previousLines, length));
    const PackedFingerprint fullB = packedFingerprint(reducedFingerprint(*nextLines, length));
    const double scale = double(length) / n;
    const int radius = std::max(int(std::ceil(2 * scale)), 3);
    const int upper = int(std::floor(0.8 * length));
    std::set<int> displacements; // increasing order: equal fine scores keep the smaller displacement first
    for (std::size_t c = 0; c < std::min<std::size_t>(10, coarse.size()); ++c) {
        const int centre = int(std::lround(scale * coarse[c].displacement));
        for (int d = std::max(centre - radius, 1); d <= std::min(centre + radius, upper); ++d) displacements.insert(d);
    }
    std::vector<ShiftCandidate> fine;
    for (const int d : displacements) fine.push_back({d, shiftScore(fullA, fullB, d)});
    sortCandidates(fine);
    if (fine.empty() || fine.front().score >= fineLimit) return std::nullopt;

    const ShiftCandidate& best = fine.front();
    const auto rival = std::find_if(fine.begin(), fine.end(), [&](const ShiftCandidate& candidate) {
        return std::abs(candidate.displacement - best.displacement) > ambiguityDistance;
    });
    if (rival != fine.end() && rival->score < best.score + ambiguityMargin) return std::nullopt;
    return best.displacement;
}

bool ScrollMatcher::agrees(const QImage& previous, const QImage& next, ScrollAxis axis, int moved)
{
    if (previous.size() != next.size() || moved < 0) return false;
    const std::optional<Fingerprint> a = Fingerprint::make(previous, axis);
    const std::optional<Fingerprint> b = Fingerprint::make(next, axis);
    if (!a || !b || moved >= a->length) return false;
    for (int i = 0; i + moved < a->length; ++i) {
        const std::uint8_t* lineA = a->values.data() + std::size_t(i + moved) * fingerprintSamples;
        const std::uint8_t* lineB = b->values.data() + std::size_t(i) * fingerprintSamples;
        int sum = 0;
        for (int k = 0; k < fingerprintSamples; ++k) sum += std::abs(int(lineA[k]) - int(lineB[k]));
        if (sum > disagreeingLine * fingerprintSamples) return false;
    }
    return true;
}

} // namespace vesk
