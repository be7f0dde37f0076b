/*
 * Does the coordinate work around text recognition on images too large for one pass. The image is
 * cut into overlapping tiles, boxes found in a tile are turned back into image pixels and
 * tightened to their glyphs, and lines found by more than one tile are joined. The public
 * functions keep no state and do not call each other, so the caller sets the sequence. Unusable
 * input gives an empty result or, when tightening, the unchanged box, and not an error.
 */
#include "editor/tools/HighlightDetectionGeometry.h"

#include "editor/tools/HighlightMap.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace vesk::HighlightDetectionGeometry {

namespace {

// Lets an edge pass 1 by a millionth, as rounding can cause; clipping to the tile removes the
// excess.
constexpr double normalizedSlack = 1.000001;
constexpr qint64 largestRefinedArea = 4'000'000;
// Lines are filed under horizontal bands of this height, so merging compares a line only with
// lines near it.
constexpr double bandHeight = 128;
// Equals the smallest centre distance that sameLine tolerates, so two very thin lines on either
// side of a band edge still share a band.
constexpr double bandSlack = 3;

// The largest difference in one channel, not the sum: (250, 250, 250) against (255, 240, 255)
// gives 10.
int channelDistance(QRgb pixel, QRgb background)
{
    return std::max({std::abs(qRed(pixel) - qRed(background)), std::abs(qGreen(pixel) - qGreen(background)),
                     std::abs(qBlue(pixel) - qBlue(background))});
}

// The plain background colour of a crop: the median of the colour group holding three quarters of the
// border samples; none when the border is not opaque or has no such group.
std::optional<QRgb> borderBackground(const QImage& crop)
{
    const int w = crop.width();
    const int h = crop.height();
    QList<QRgb> samples;
    // Wide crops are sampled in steps: a width of 320 gives a step of 10, so 32 columns, each read
    // at the top and the bottom edge.
    const int stepX = w < 32 ? 1 : w / 32;
    for (int x = 0; x < w; x += stepX) samples << crop.pixel(x, 0) << crop.pixel(x, h - 1);
    const int stepY = h < 8 ? 1 : h / 8;
    for (int y = 0; y < h; y += stepY) samples << crop.pixel(0, y) << crop.pixel(w - 1, y);

    std::map<int, QList<QRgb>> groups;
    for (const QRgb sample : samples) {
        if (qAlpha(sample) < 250) return std::nullopt;
        // The key joins the upper four bits of each channel, so nearly equal colours usually share
        // a group: (250, 250, 250) gives 15 * 256 + 15 * 16 + 15 = 4095.
        groups[(qRed(sample) / 16) * 256 + (qGreen(sample) / 16) * 16 + qBlue(sample) / 16].append(sample);
    }
    const auto largest = std::max_element(groups.begin(), groups.end(),
                                          [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    // Three quarters without a division: of 80 samples the group needs 60. The crop has at least
    // one pixel, so a largest group exists.
    if (4 * largest->second.size() < 3 * samples.size()) return std::nullopt;
    // Taken for each channel by itself, so the resulting colour need not occur among the samples.
    const auto median = [&group = largest->second](int (*channel)(QRgb)) {
        QList<int> values;
        for (const QRgb sample : group) values.append(channel(sample));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    return qRgb(median(qRed), median(qGreen), median(qBlue));
}

// First and last band a box touches, slack included: a box from 100 to 140 reaches from 97 to 143,
// so bands 0 and 1.
std::pair<int, int> bandsOf(const QRectF& rect)
{
    return {int(std::floor((rect.top() - bandSlack) / bandHeight)), int(std::floor((rect.bottom() + bandSlack) / bandHeight))};
}

// Two boxes are one line when the direction is equal, the centres are close and they overlap
// sideways. Heights of 20 and 24 allow centres 7 pixels apart. Boxes that merely touch end to end
// stay separate.
bool sameLine(const HighlightLine& line, const QRectF& rect, bool rightToLeft)
{
    if (line.rightToLeft != rightToLeft) return false;
    const double apart = std::abs(line.rect.center().y() - rect.center().y());
    if (apart > std::max(0.35 * std::min(line.rect.height(), rect.height()), 3.0)) return false;
    return std::min(line.rect.right(), rect.right()) - std::max(line.rect.left(), rect.left()) > 0;
}

// Joins boxes that share at least half the area of the smaller one: at equal height, widths of 40
// and 20 need 10 pixels in common. Because words come sorted by left edge, a union keeps the left
// edge of the earlier word and the result stays in order.
QList<QRectF> cleanedWords(QList<QRectF> words)
{
    std::stable_sort(words.begin(), words.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    QList<QRectF> kept;
    for (const QRectF& word : words) {
        const auto same = std::find_if(kept.begin(), kept.end(), [&word](const QRectF& other) {
            const QRectF common = other.intersected(word);
            const double smaller = std::min(other.width() * other.height(), word.width() * word.height());
            return !common.isEmpty() && common.width() * common.height() >= smaller / 2;
        });
        if (same != kept.end()) *same = same->united(word);
        else kept.append(word);
    }
    return kept;
}

} // namespace

QList<QRectF> tiles(const QSizeF& size)
{
    // Written as a negated condition so that NaN, for which every comparison is false, is refused
    // too.
    if (!(size.width() > 0 && size.height() > 0 && size.width() <= largestSide && size.height() <= largestSide)) return {};
    const double width = std::floor(size.width());
    const double height = std::floor(size.height());
    QList<QRectF> result;
    // Neighbouring tiles share 3072 - 2816 = 256 pixels, so a word cut by one tile's edge can be
    // whole in the next. A width of 3000 gives a tile of 3000 at 0 and one of 184 at 2816.
    for (double y = 0; y < height; y += tileStep) {
        for (double x = 0; x < width; x += tileStep) result.append(QRectF(x, y, std::min(width - x, tileSide), std::min(height - y, tileSide)));
    }
    return result;
}

std::optional<QRectF> imageRect(const QRectF& normalized, const QRectF& tile)
{
    if (!HighlightMap::valid(normalized) || normalized.left() < 0 || normalized.top() < 0 || normalized.right() > normalizedSlack
        || normalized.bottom() > normalizedSlack) {
        return std::nullopt;
    }
    // The vertical axis is flipped, so the box's larger y becomes its top. In a tile 1000 high at
    // 0, a box from 0.7 to 0.8 starts at (1 - 0.8) * 1000 = 200 and is 100 high.
    const QRectF rect(tile.left() + normalized.left() * tile.width(), tile.top() + (1 - normalized.bottom()) * tile.height(),
                      normalized.width() * tile.width(), normalized.height() * tile.height());
    const QRectF clipped = rect.intersected(tile);
    if (!HighlightMap::valid(clipped)) return std::nullopt;
    return clipped;
}

QRectF refined(const QRectF& rect, const QImage& image)
{
    // The extra 3 pixels let the border samples land beside the glyphs and let the result grow
    // where the box cut into them.
    const QRectF grown = rect.adjusted(-3, -3, 3, 3);
    const QRectF integral(std::floor(grown.left()), std::floor(grown.top()), 0, 0);
    const QRectF r = QRectF(integral.topLeft(), QPointF(std::ceil(grown.right()), std::ceil(grown.bottom())))
                         .intersected(QRectF(0, 0, image.width(), image.height()));
    if (!HighlightMap::valid(r)) return rect;
    if (qint64(r.width()) * qint64(r.height()) > largestRefinedArea) return rect;
    // The crop as straight (not premultiplied) 8-bit ARGB: one conversion, none when the image already is.
    const QImage pixels = image.copy(r.toRect()).convertToFormat(QImage::Format_ARGB32);
    if (pixels.isNull()) return rect;
    const int w = pixels.width();
    const int h = pixels.height();
    const std::optional<QRgb> background = borderBackground(pixels);
    if (!background) return rect;

    qint64 backgroundCount = 0;
    qint64 inkCount = 0;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Distances from 13 to 44 count as neither background nor ink, so faint glyph edges do
            // not stretch the box.
            const int d = channelDistance(row[x], *background);
            if (d < 13) ++backgroundCount;
            if (d >= 45) {
                ++inkCount;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    const qint64 all = qint64(w) * h;
    // Background must fill more than half of the crop, and ink at least 4 pixels but less than
    // half. Anything else does not look like text on a plain ground, and the box is kept.
    if (!(2 * backgroundCount > all && inkCount >= 4 && 2 * inkCount < all && maxX >= minX && maxY >= minY)) return rect;
    // Both limits are inclusive, hence the 1: ink from column 4 to 13 is 10 wide.
    const QRectF tight(r.left() + minX, r.top() + minY, maxX - minX + 1, maxY - minY + 1);
    // Ink far smaller than the box may be only part of the text, so a 100 × 20 box accepts nothing
    // below 60 × 7.
    if (tight.height() >= 0.35 * rect.height() && tight.width() >= 0.6 * rect.width()) return tight;
    return rect;
}

QList<HighlightLine> merged(const QList<HighlightLine>& lines, const QRectF& bounds)
{
    QList<HighlightLine> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [](const HighlightLine& a, const HighlightLine& b) { return a.rect.top() < b.rect.top(); });
    QList<HighlightLine> result;
    // Holds positions in `result` and not pointers, because the list grows while lines are added.
    QHash<int, std::set<qsizetype>> bands;
    for (const HighlightLine& line : sorted) {
        const QRectF r = line.rect.intersected(bounds);
        if (!HighlightMap::valid(r)) continue;
        QList<QRectF> words;
        for (const QRectF& word : line.words) {
            const QRectF clipped = word.intersected(r);
            if (HighlightMap::valid(clipped)) words.append(clipped);
        }
        // A line with no usable word inside the bounds is dropped.
        if (words.isEmpty()) continue;

        std::set<qsizetype> candidates;
        const auto [first, last] = bandsOf(r);
        for (int band = first; band <= last; ++band) {
            const auto found = bands.constFind(band);
            if (found != bands.constEnd()) candidates.insert(found->begin(), found->end());
        }
        // The set is ordered, so of several matches the line added first takes the new one.
        const auto taker = std::find_if(candidates.begin(), candidates.end(),
                                        [&](qsizetype j) { return sameLine(result[j], r, line.rightToLeft); });
        qsizetype position = 0;
        if (taker != candidates.end()) {
            position = *taker;
            result[position].rect = result[position].rect.united(r);
            result[position].words.append(words);
        } else {
            position = result.size();
            result.append(HighlightLine{r, words, line.rightToLeft});
        }
        // A union can reach bands the line was not filed under yet. Filing it again is harmless,
        // since a set keeps a position once.
        const auto [top, bottom] = bandsOf(result[position].rect);
        for (int band = top; band <= bottom; ++band) bands[band].insert(position);
    }
    // Words are cleaned only now, when the pieces from all tiles are together and duplicates can
    // meet.
    for (HighlightLine& line : result) line.words = cleanedWords(line.words);
    std::stable_sort(result.begin(), result.end(), [](const HighlightLine& a, const HighlightLine& b) {
        // Centres are compared exactly. A tolerance here could make the order contradict itself,
        // which sorting does not allow.
        if (a.rect.center().y() != b.rect.center().y()) return a.rect.center().y() < b.rect.center().y();
        return a.rect.left() < b.rect.left();
    });
    return result;
}

} // namespace vesk::HighlightDetectionGeometry
