#include "capture/scrolling/ScrollMatcher.h"

#include <algorithm>
#include <array>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_set>
#include <utility>

namespace vesk {

namespace {

constexpr int fingerprintSamples = ScrollMatcher::Fingerprint::samples;
// Mean grey difference over a line above which two lines show different content: a blinking text cursor
// alters a sample or two, a line drawn with other text many.
constexpr double disagreeingLine = 2.5;

// Cells across each line: a change held in one of them (a blinking cursor) leaves the rest of the line to go
// by, and a digit that differs still makes its cell differ. The first and the last cell are the margins of
// 1/25 at the sides, where a scroll bar's thumb moves with the content; the rest lie between them.
constexpr int cellsInside = 16;
constexpr int cellsAcross = cellsInside + 2;
// The shortest overlap judged, in lines, and the least evidence, in cells that are not of one colour: a
// shift of a whole screen less one line of text keeps that line to go by.
constexpr int shortestOverlap = 8;
constexpr int leastEvidence = 24;
// The share of the evidence that may disagree at the right shift: a cursor, a small animation.
constexpr double toleratedShare = 0.02;
// A shift whose overlap shows under a quarter of the distinct lines of the best-supported one agrees by
// coincidence over a few lines (a border, the tops of some letters), not because the content moved there.
constexpr int coincidenceRatio = 4;

// The frame as 32-bit pixels, shared when it already is.
QImage rgb32(const QImage& frame)
{
    const QImage::Format format = frame.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied) {
        return frame;
    }
    return frame.convertToFormat(QImage::Format_RGB32);
}

// Positions across the frame, the margin of 1/25 on each side left out, split into `bins` runs; narrow
// frames repeat positions so no run is empty.
struct Bins {
    int margin = 0;
    int kept = 0;
    std::vector<int> starts;
    std::vector<int> ends;
};

std::optional<Bins> binsAcross(int across, int bins)
{
    Bins result;
    result.margin = across > 24 ? across / 25 : 1;
    result.kept = across - 2 * result.margin;
    if (result.kept < 1) return std::nullopt;
    for (int k = 0; k < bins; ++k) {
        result.starts.push_back(int(qint64(k) * result.kept / bins));
        result.ends.push_back(std::max(int(qint64(k + 1) * result.kept / bins), result.starts.back() + 1));
    }
    return result;
}

// A frame as 32-bit pixels with its length along the axis and `bins` runs across it.
struct AxisFrame {
    QImage image;
    int length = 0;
    Bins bins;
};

std::optional<AxisFrame> axisFrame(const QImage& frame, ScrollAxis axis, int bins)
{
    const bool vertical = axis == ScrollAxis::vertical;
    const int length = vertical ? frame.height() : frame.width();
    std::optional<Bins> across = binsAcross(vertical ? frame.width() : frame.height(), bins);
    if (length < 1 || !across) return std::nullopt;
    QImage image = rgb32(frame);
    if (image.isNull()) return std::nullopt;
    return AxisFrame{std::move(image), length, *std::move(across)};
}

// Grey is a weighted sum (77 R + 150 G + 29 B, 256 times the grey level).
inline std::uint32_t weightedGrey(QRgb pixel)
{
    return 77u * qRed(pixel) + 150u * qGreen(pixel) + 29u * qBlue(pixel);
}

// Sums of weighted grey for every pixel line along the axis, in each of the 64 bins across it.
struct FingerprintLineSums {
    int length = 0;
    std::vector<std::uint32_t> sums; // length × 64
    std::array<int, fingerprintSamples> binWidths{};
};

std::optional<FingerprintLineSums> fingerprintLineSums(const QImage& frame, ScrollAxis axis)
{
    const std::optional<AxisFrame> read = axisFrame(frame, axis, fingerprintSamples);
    if (!read) return std::nullopt;
    const auto& [image, length, bins] = *read;
    const bool vertical = axis == ScrollAxis::vertical;

    FingerprintLineSums result;
    for (int k = 0; k < fingerprintSamples; ++k) result.binWidths[k] = bins.ends[k] - bins.starts[k];
    result.length = length;
    result.sums.assign(std::size_t(length) * fingerprintSamples, 0);

    if (vertical) {
        std::vector<std::uint32_t> prefix(std::size_t(bins.kept) + 1, 0);
        for (int y = 0; y < length; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y)) + bins.margin;
            for (int x = 0; x < bins.kept; ++x) prefix[x + 1] = prefix[x] + weightedGrey(row[x]);
            std::uint32_t* line = result.sums.data() + std::size_t(y) * fingerprintSamples;
            for (int k = 0; k < fingerprintSamples; ++k) line[k] = prefix[bins.ends[k]] - prefix[bins.starts[k]];
        }
    } else {
        std::vector<std::uint32_t> column(std::size_t(length), 0);
        for (int k = 0; k < fingerprintSamples; ++k) {
            std::fill(column.begin(), column.end(), 0);
            for (int y = bins.margin + bins.starts[k]; y < bins.margin + bins.ends[k]; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = 0; x < length; ++x) column[x] += weightedGrey(row[x]);
            }
            for (int x = 0; x < length; ++x) result.sums[std::size_t(x) * fingerprintSamples + k] = column[x];
        }
    }
    return result;
}

// A distinct odd multiplier for each position across a line (splitmix64 of the position).
std::uint64_t positionWeight(std::uint64_t position)
{
    std::uint64_t z = position + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return (z ^ (z >> 31)) | 1;
}

// Every line of a frame cut into cells across it, each cell a hash of its pixels: the sum of each pixel's
// colour times the weight of its position. Two cells are equal exactly when their pixels are (up to a
// collision of 64-bit sums with odd weights). A line's hash is the sum of its cells.
struct CellPrint {
    int length = 0;
    std::vector<std::uint64_t> cells; // length × cellsAcross, line-major
    std::vector<std::uint64_t> lines;
    std::vector<int> evidence; // evidence[i]: cells not of one colour in lines [0, i)
    // distinct[i]: different lines in [0, i), not counting lines of one colour. Shifts that a repeating
    // layout makes agree show the same lines, only more or fewer of them.
    std::vector<int> distinct;
};

std::optional<CellPrint> cellPrint(const QImage& frame, ScrollAxis axis)
{
    const std::optional<AxisFrame> read = axisFrame(frame, axis, cellsInside);
    if (!read) return std::nullopt;
    const auto& [image, length, inside] = *read;
    const bool vertical = axis == ScrollAxis::vertical;
    constexpr QRgb colour = RGB_MASK; // a screen's alpha says nothing
    // Every position across the frame belongs to a cell: the text of a terminal or an editor begins right at
    // its side, and a line's number there is what tells it from its neighbours.
    const int acrossAll = inside.kept + 2 * inside.margin;
    Bins bins;
    bins.starts.push_back(0);
    bins.ends.push_back(inside.margin);
    for (int k = 0; k < cellsInside; ++k) {
        bins.starts.push_back(inside.margin + inside.starts[k]);
        bins.ends.push_back(inside.margin + inside.ends[k]);
    }
    bins.starts.push_back(inside.margin + inside.kept);
    bins.ends.push_back(acrossAll);
    std::vector<std::uint64_t> weights(static_cast<std::size_t>(acrossAll));
    for (int i = 0; i < acrossAll; ++i) weights[i] = positionWeight(std::uint64_t(i));

    CellPrint print;
    print.length = length;
    print.cells.assign(std::size_t(length) * cellsAcross, 0);
    std::vector<bool> varied(print.cells.size(), false);
    if (vertical) {
        for (int y = 0; y < length; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int k = 0; k < cellsAcross; ++k) {
                const QRgb first = row[bins.starts[k]] & colour;
                std::uint64_t hash = 0;
                QRgb spread = 0;
                for (int x = bins.starts[k]; x < bins.ends[k]; ++x) {
                    const QRgb pixel = row[x] & colour;
                    hash += pixel * weights[x];
                    spread |= pixel ^ first;
                }
                print.cells[std::size_t(y) * cellsAcross + k] = hash;
                varied[std::size_t(y) * cellsAcross + k] = spread != 0;
            }
        }
    } else {
        std::vector<std::uint64_t> hashes(static_cast<std::size_t>(length));
        std::vector<QRgb> spreads(static_cast<std::size_t>(length));
        for (int k = 0; k < cellsAcross; ++k) {
            std::fill(hashes.begin(), hashes.end(), 0);
            std::fill(spreads.begin(), spreads.end(), 0);
            const auto* firstRow = reinterpret_cast<const QRgb*>(image.constScanLine(bins.starts[k]));
            for (int y = bins.starts[k]; y < bins.ends[k]; ++y) {
                const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                const std::uint64_t weight = weights[y];
                for (int x = 0; x < length; ++x) {
                    const QRgb pixel = row[x] & colour;
                    hashes[x] += pixel * weight;
                    spreads[x] |= pixel ^ (firstRow[x] & colour);
                }
            }
            for (int x = 0; x < length; ++x) {
                print.cells[std::size_t(x) * cellsAcross + k] = hashes[x];
                varied[std::size_t(x) * cellsAcross + k] = spreads[x] != 0;
            }
        }
    }
    print.lines.assign(std::size_t(length), 0);
    print.evidence.assign(std::size_t(length) + 1, 0);
    print.distinct.assign(std::size_t(length) + 1, 0);
    std::unordered_set<std::uint64_t> seen;
    for (int i = 0; i < length; ++i) {
        int count = 0;
        for (int k = 0; k < cellsAcross; ++k) {
            print.lines[i] += print.cells[std::size_t(i) * cellsAcross + k];
            count += varied[std::size_t(i) * cellsAcross + k] ? 1 : 0;
        }
        print.evidence[i + 1] = print.evidence[i] + count;
        print.distinct[i + 1] = print.distinct[i] + (count > 0 && seen.insert(print.lines[i]).second ? 1 : 0);
    }
    return print;
}

} // namespace

std::optional<ScrollMatcher::Fingerprint> ScrollMatcher::Fingerprint::make(const QImage& frame, ScrollAxis axis)
{
    const std::optional<FingerprintLineSums> lines = fingerprintLineSums(frame, axis);
    if (!lines) return std::nullopt;
    Fingerprint print;
    print.length = lines->length;
    print.values.resize(lines->sums.size());
    for (std::size_t i = 0; i < lines->sums.size(); ++i) {
        const std::uint32_t count = std::uint32_t(lines->binWidths[i % fingerprintSamples]) * 256;
        print.values[i] = std::uint8_t((lines->sums[i] + count / 2) / count);
    }
    return print;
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

bool ScrollMatcher::featureless(const QImage& frame, ScrollAxis axis)
{
    if (frame.isNull() || frame.depth() != 32) return false;
    if (axis == ScrollAxis::vertical) {
        const std::size_t bytes = std::size_t(frame.width()) * 4;
        for (int y = 1; y < frame.height(); ++y) {
            if (std::memcmp(frame.constScanLine(0), frame.constScanLine(y), bytes) != 0) return false;
        }
        return true;
    }
    for (int y = 0; y < frame.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        if (!std::all_of(row, row + frame.width(), [&](QRgb pixel) { return pixel == row[0]; })) return false;
    }
    return true;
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

std::optional<int> ScrollMatcher::displacement(const QImage& previous, const QImage& next, ScrollAxis axis,
                                               std::optional<int> tie)
{
    if (previous.size() != next.size()) return std::nullopt;
    const bool vertical = axis == ScrollAxis::vertical;
    const int length = vertical ? previous.height() : previous.width();
    const int across = vertical ? previous.width() : previous.height();
    if (across < 40 || length < 80) return std::nullopt;

    const std::optional<CellPrint> a = cellPrint(previous, axis);
    const std::optional<CellPrint> b = cellPrint(next, axis);
    if (!a || !b) return std::nullopt;

    // Cells of `next` that differ from those of `previous` moved by d, over the whole overlap: inside, and in
    // the first and last cell of each line, where a scroll bar's thumb moves with the content. The count stops
    // once the inside passes `limit`.
    struct Disagreement {
        int inside = 0;
        int edges = 0;
        auto operator<=>(const Disagreement&) const = default;
    };
    const auto disagreeing = [&](int d, int limit) {
        Disagreement count;
        for (int i = 0; i + d < length && count.inside <= limit; ++i) {
            if (a->lines[i + d] == b->lines[i]) continue;
            const std::uint64_t* cellsA = a->cells.data() + std::size_t(i + d) * cellsAcross;
            const std::uint64_t* cellsB = b->cells.data() + std::size_t(i) * cellsAcross;
            for (int k = 1; k + 1 < cellsAcross; ++k) count.inside += cellsA[k] != cellsB[k] ? 1 : 0;
            count.edges += (cellsA[0] != cellsB[0] ? 1 : 0) + (cellsA[cellsAcross - 1] != cellsB[cellsAcross - 1] ? 1 : 0);
        }
        return count;
    };
    const auto tolerated = [&](int evidence) { return int(toleratedShare * evidence); };

    const int allEvidence = b->evidence[length];
    // Nothing moved only when the margins say so too: inside, a terminal's lines may all look alike.
    const Disagreement still = disagreeing(0, tolerated(allEvidence));
    if (still.inside + still.edges <= tolerated(allEvidence)) return 0;

    // Lines from the start that show exactly what they showed before. A view that redraws its lower lines
    // in place after a scroll keeps them: the frame taken mid-redraw and the finished one share them, and
    // the stale lower lines may agree with the finished upper ones at a shift of a repeating layout.
    int inPlace = 0;
    while (inPlace < length && a->lines[inPlace] == b->lines[inPlace]) ++inPlace;

    struct Candidate {
        int displacement;
        Disagreement disagreeing;
        int distinct;
    };
    std::vector<Candidate> candidates;
    for (int d = 1; d <= length - shortestOverlap; ++d) {
        const int evidence = b->evidence[length - d];
        if (evidence < leastEvidence) continue;
        // Such a shift takes lines that stayed in place for newly revealed ones; when they show more than
        // the overlap it matches, they deny it.
        if (length - d < inPlace && b->evidence[inPlace] - evidence > evidence) continue;
        const Disagreement count = disagreeing(d, tolerated(evidence));
        if (count.inside <= tolerated(evidence)) candidates.push_back({d, count, b->distinct[length - d]});
    }
    if (candidates.empty()) return std::nullopt;

    // Among the shifts with real support, those the pixels agree with best (exactly, where one does), and of
    // those the ones whose overlap shows the most different lines: a shift that also agrees over a line
    // seen once beats one that agrees over a run of equal lines only.
    int most = 0;
    for (const Candidate& c : candidates) most = std::max(most, c.distinct);
    const auto supported = [&](const Candidate& c) { return c.distinct * coincidenceRatio >= most; };
    std::optional<Disagreement> fewest;
    for (const Candidate& c : candidates) {
        if (supported(c) && (!fewest || c.disagreeing < *fewest)) fewest = c.disagreeing;
    }
    // Where the inside cannot tell shifts apart and the margins disagree at every one of them, the content
    // may have moved past all of them: joining the one the margins disagree with least could leave a hole.
    if (fewest->edges > 0 && std::count_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
            return supported(c) && c.disagreeing.inside == fewest->inside;
        }) > 1) {
        return std::nullopt;
    }
    int widest = 0;
    for (const Candidate& c : candidates) {
        if (supported(c) && c.disagreeing == *fewest) widest = std::max(widest, c.distinct);
    }
    std::vector<int> best;
    for (const Candidate& c : candidates) {
        if (supported(c) && c.disagreeing == *fewest && c.distinct == widest) best.push_back(c.displacement);
    }
    if (best.size() == 1) return best.front();

    // A repeating layout over the whole overlap: the pixels cannot tell these shifts apart.
    if (!tie) return std::nullopt;
    std::stable_sort(best.begin(), best.end(),
                     [&](int x, int y) { return std::abs(x - *tie) < std::abs(y - *tie); });
    if (std::abs(best[0] - *tie) == std::abs(best[1] - *tie)) return std::nullopt;
    return best.front();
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
