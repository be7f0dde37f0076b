#include "platform/recognition/PageGround.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace vesk {

namespace {

// Darker than this is a dark ground.
constexpr int darkGroundBelow = 128;
// A ground is at least this wide and tall: a word on it...
constexpr int leastGroundWidth = 24;
constexpr int leastGroundHeight = 8;
// ...and fills at least this share of its box, as a band, a selection or a highlight behind whole words does:
// letters joined by an underline or by a line struck through them fill a fifth of theirs.
constexpr double leastGroundFill = 0.5;
// Lighter than this is ground to the engine's threshold, whatever else the page holds.
constexpr int leastSafeGround = 232;
// A ground of a mid grey beside such a one is lifted to this grey, which the threshold keeps as ground beside
// white (a turned file list of 207-217 beside a light editor is lost, one of 218 and up kept), and no further:
// nearer a light gutter's grey (240), the engine lays out the gutter's numbers apart from their lines.
constexpr int liftedGround = 226;
// A ground of one grey, a level or two either way, holds at least this share of the page.
constexpr int groundSpread = 2;
constexpr double leastGroundShare = 0.02;
// Deep enough that a window's one-pixel border is outweighed by the ground inside it.
constexpr int edgeDepth = 8;

using Counts = std::array<qsizetype, 256>;

void count(const QImage& page, const QRect& area, Counts& counts)
{
    const QRect inside = area & page.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[row[x]];
    }
}

int mostCommon(const Counts& counts)
{
    return int(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The piece with what it closes in: its holes, found `connectivity`-connected.
PixPointer withClosedIn(Pix* piece, int connectivity)
{
    PixPointer area(pixHolesByFilling(piece, connectivity));
    if (area) pixOr(area.get(), area.get(), piece);
    return area;
}

// A ground of one shade and what it closes in (its letters), at `left`, `top` of the picture.
struct Region {
    l_int32 left = 0, top = 0;
    qint64 area = 0;
    bool dark = false;
    PixPointer pixels; // the ground with what it closes in
};

// Which ground each pixel stands on, 1 where it is dark: the innermost ground (a window, a panel, a band) that
// holds it or closes it in, as it closes in its letters; where none does, the ground along the picture's edges.
// A light window in a dark frame (an area a little larger than a window, on a dark desktop) is a light ground
// for its coloured lines, and a dark side panel beside a light page a dark one.
QImage groundsOf(const QImage& grey)
{
    QImage grounds(grey.size(), QImage::Format_Grayscale8);
    grounds.fill(PageGround::atEdges(grey) < darkGroundBelow ? 1 : 0);
    std::vector<Region> regions;
    for (const bool dark : {false, true}) {
        const PixPointer mask = PageGround::shade(grey, darkGroundBelow, dark);
        if (!mask) continue;
        PageGround::forEachGround(mask.get(), [&](Pix* piece, int left, int top) {
            PixPointer area(withClosedIn(piece, 8));
            if (!area) return;
            regions.push_back({left, top, qint64(pixGetWidth(piece)) * pixGetHeight(piece), dark, std::move(area)});
        });
    }
    // Outer grounds first, so that those inside them have the last word.
    std::sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) { return a.area > b.area; });
    for (const Region& region : regions) {
        const l_uint32* data = pixGetData(region.pixels.get());
        const int words = pixGetWpl(region.pixels.get());
        const int width = int(pixGetWidth(region.pixels.get())), height = int(pixGetHeight(region.pixels.get()));
        for (int y = 0; y < height; ++y) {
            uchar* to = grounds.scanLine(region.top + y) + region.left;
            const l_uint32* line = data + y * words;
            for (int x = 0; x < width; ++x) {
                if (GET_DATA_BIT(line, x)) to[x] = region.dark ? 1 : 0;
            }
        }
    }
    return grounds;
}

// Whether what the ground at `left`, `top` of the grey picture closes in (its letters) is lighter than the ground.
bool closesInLighter(Pix* ground, const QImage& grey, int left, int top)
{
    const PixPointer filled(pixHolesByFilling(ground, 8));
    if (!filled) return false;
    const l_uint32* groundData = pixGetData(ground);
    const l_uint32* filledData = pixGetData(filled.get());
    const int groundWords = pixGetWpl(ground), filledWords = pixGetWpl(filled.get());
    qint64 groundSum = 0, groundPixels = 0, letterSum = 0, letterPixels = 0;
    for (int y = 0; y < int(pixGetHeight(ground)); ++y) {
        const uchar* row = grey.constScanLine(top + y) + left;
        for (int x = 0; x < int(pixGetWidth(ground)); ++x) {
            if (GET_DATA_BIT(groundData + y * groundWords, x)) {
                groundSum += row[x];
                ++groundPixels;
            } else if (GET_DATA_BIT(filledData + y * filledWords, x)) {
                letterSum += row[x];
                ++letterPixels;
            }
        }
    }
    return letterPixels > 0 && groundPixels > 0 && letterSum * groundPixels > groundSum * letterPixels;
}

} // namespace

QImage PageGround::textGrey(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (picture.format() == QImage::Format_Grayscale8 || picture.isNull()) return grey;
    const QImage colours = picture.convertToFormat(QImage::Format_RGB32);
    const QImage grounds = groundsOf(grey);
    // Pixels whose telling channel stands on the other side of the middle than their brightness: coloured ink,
    // or a ground of a bright colour (a yellow highlight), which keeps its brightness so that the dark text on it
    // stays apart from it.
    const PixPointer coloured(pixCreate(grey.width(), grey.height(), 1));
    if (!coloured) return grey;
    l_uint32* colouredData = pixGetData(coloured.get());
    const int colouredWords = pixGetWpl(coloured.get());
    QImage telling = grey;
    for (int y = 0; y < grey.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        const uchar* bright = grey.constScanLine(y);
        const uchar* dark = grounds.constScanLine(y);
        uchar* to = telling.scanLine(y);
        l_uint32* mask = colouredData + y * colouredWords;
        for (int x = 0; x < grey.width(); ++x) {
            const int red = qRed(from[x]), green = qGreen(from[x]), blue = qBlue(from[x]);
            to[x] = uchar(dark[x] ? std::max({red, green, blue}) : std::min({red, green, blue}));
            if ((to[x] < darkGroundBelow) != (bright[x] < darkGroundBelow)) SET_DATA_BIT(mask, x);
        }
    }
    forEachGround(coloured.get(), [&](Pix* piece, int left, int top) {
        // A coloured ground behind light text (a selection in the desktop's accent colour) keeps the darker of
        // its brightness and its telling channel, so that it is turned as any dark ground behind light text is: on
        // a dark page its lightest channel would leave white letters on a light ground.
        const bool lighterText = closesInLighter(piece, grey, left, top);
        // The ground's colour within its box, in the letters' holes too.
        for (int y = top; y < top + int(pixGetHeight(piece)); ++y) {
            const uchar* bright = grey.constScanLine(y);
            uchar* to = telling.scanLine(y);
            const l_uint32* mask = colouredData + y * colouredWords;
            for (int x = left; x < left + int(pixGetWidth(piece)); ++x) {
                if (GET_DATA_BIT(mask, x)) to[x] = lighterText ? std::min(to[x], bright[x]) : bright[x];
            }
        }
    });
    return telling;
}

void PageGround::forEachGround(Pix* mask, const std::function<void(Pix* piece, int left, int top)>& visit)
{
    Pixa* pieces = nullptr;
    const BoxaPointer boxes(pixConnComp(mask, &pieces, 8));
    const PixaPointer owned(pieces);
    if (!boxes || !pieces) return;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 left = 0, top = 0, width = 0, height = 0, pixels = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &left, &top, &width, &height) != 0) continue;
        const PixPointer piece(pixaGetPix(pieces, i, L_CLONE));
        if (!piece || pixCountPixels(piece.get(), &pixels, nullptr) != 0 || !ground(width, height, pixels)) continue;
        visit(piece.get(), left, top);
    }
}

PixPointer PageGround::shade(const QImage& grey, int bound, bool dark)
{
    Q_ASSERT(grey.format() == QImage::Format_Grayscale8);
    PixPointer mask(pixCreate(grey.width(), grey.height(), 1));
    if (!mask) return mask;
    l_uint32* data = pixGetData(mask.get());
    const int words = pixGetWpl(mask.get());
    const int width = grey.width(), height = grey.height();
    for (int y = 0; y < height; ++y) {
        const uchar* row = grey.constScanLine(y);
        l_uint32* line = data + y * words;
        for (int x = 0; x < width; ++x) {
            if ((row[x] < bound) == dark) SET_DATA_BIT(line, x);
        }
    }
    return mask;
}

bool PageGround::ground(int width, int height, qint64 pixels)
{
    return width >= leastGroundWidth && height >= leastGroundHeight && double(pixels) >= leastGroundFill * double(width) * double(height);
}

int PageGround::grey(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    Counts counts{};
    count(page, page.rect(), counts);
    return mostCommon(counts);
}

int PageGround::atEdges(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const int depth = std::min({edgeDepth, std::max(1, page.width() / 4), std::max(1, page.height() / 4)});
    Counts counts{};
    const QRect all = page.rect();
    count(page, QRect(0, 0, all.width(), depth), counts);
    count(page, QRect(0, all.height() - depth, all.width(), depth), counts);
    count(page, QRect(0, depth, depth, all.height() - 2 * depth), counts);
    count(page, QRect(all.width() - depth, depth, depth, all.height() - 2 * depth), counts);
    return mostCommon(counts);
}

int PageGround::darkest(const QImage& page, const QRect& area)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const QRect inside = area & page.rect();
    int grey = 255;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const uchar* row = page.constScanLine(y);
        grey = std::min(grey, int(*std::min_element(row + inside.left(), row + inside.right() + 1)));
    }
    return grey;
}

int PageGround::around(const QImage& page, const QRect& area, int depth)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const QRect outer = area.adjusted(-depth, -depth, depth, depth);
    Counts counts{};
    count(page, QRect(outer.left(), outer.top(), outer.width(), depth), counts);
    count(page, QRect(outer.left(), area.bottom() + 1, outer.width(), depth), counts);
    count(page, QRect(outer.left(), area.top(), depth, area.height()), counts);
    count(page, QRect(area.right() + 1, area.top(), depth, area.height()), counts);
    // An area as large as the page has no ground around it but its own.
    if (std::all_of(counts.begin(), counts.end(), [](qsizetype n) { return n == 0; })) count(page, area, counts);
    return mostCommon(counts);
}

void PageGround::liftGreyGrounds(QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    Counts counts{};
    count(page, page.rect(), counts);
    const auto spread = [&](int grey) {
        qsizetype pixels = 0;
        for (int near = std::max(0, grey - groundSpread); near <= std::min(255, grey + groundSpread); ++near) pixels += counts[near];
        return pixels;
    };
    const double leastPixels = leastGroundShare * double(page.width()) * double(page.height());
    // Only beside a ground the threshold keeps: on a page all of one mid grey the threshold falls below it.
    int lightest = 255;
    while (lightest >= leastSafeGround && double(counts[lightest]) < leastPixels) --lightest;
    if (lightest < leastSafeGround) return;
    // The greys of grounds to lift: the most common of each run of greys a ground may hold.
    QList<int> greys;
    for (int grey = darkGroundBelow; grey + groundSpread < liftedGround; ++grey) {
        if (double(counts[grey]) < leastPixels / (2 * groundSpread + 1) || double(spread(grey)) < leastPixels) continue;
        if (!greys.isEmpty() && grey - greys.last() <= 2 * groundSpread) {
            if (counts[grey] > counts[greys.last()]) greys.last() = grey;
        } else {
            greys.append(grey);
        }
    }
    for (const int grey : std::as_const(greys)) {
        const PixPointer lighter = shade(page, grey - groundSpread, false);
        const PixPointer darker = shade(page, grey + groundSpread + 1, true);
        const PixPointer mask(lighter && darker ? pixAnd(nullptr, lighter.get(), darker.get()) : nullptr);
        if (!mask) continue;
        forEachGround(mask.get(), [&](Pix* piece, int left, int top) { liftGround(page, piece, QPoint(left, top), grey, liftedGround, 8); });
    }
}

void PageGround::liftGround(QImage& page, Pix* piece, const QPoint& at, int grey, int to, int connectivity)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8 && grey > 0);
    const PixPointer area(withClosedIn(piece, connectivity));
    if (!area) return;
    const l_uint32* data = pixGetData(area.get());
    const int words = pixGetWpl(area.get());
    for (int y = 0; y < int(pixGetHeight(area.get())); ++y) {
        uchar* row = page.scanLine(at.y() + y) + at.x();
        const l_uint32* line = data + y * words;
        for (int x = 0; x < int(pixGetWidth(area.get())); ++x) {
            if (GET_DATA_BIT(line, x)) row[x] = uchar(std::min(255, row[x] * to / grey));
        }
    }
}

void PageGround::fillWithGround(QImage& page, const QList<QRect>& areas)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    QList<int> grounds;
    for (const QRect& area : areas) grounds.append(around(page, area));
    for (qsizetype n = 0; n < areas.size(); ++n) {
        const QRect inside = areas[n] & page.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y) std::memset(page.scanLine(y) + inside.left(), grounds[n], size_t(inside.width()));
    }
}

} // namespace vesk
