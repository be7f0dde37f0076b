#include "platform/recognition/PageGround.h"

#include "platform/recognition/LeptonicaDestroy.h"

#include <algorithm>
#include <array>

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

} // namespace

QImage PageGround::textGrey(const QImage& picture)
{
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (picture.format() == QImage::Format_Grayscale8 || picture.isNull()) return grey;
    const QImage colours = picture.convertToFormat(QImage::Format_RGB32);
    const bool darkGround = atEdges(grey) < darkGroundBelow;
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
        uchar* to = telling.scanLine(y);
        l_uint32* mask = colouredData + y * colouredWords;
        for (int x = 0; x < grey.width(); ++x) {
            const int red = qRed(from[x]), green = qGreen(from[x]), blue = qBlue(from[x]);
            to[x] = uchar(darkGround ? std::max({red, green, blue}) : std::min({red, green, blue}));
            if ((to[x] < darkGroundBelow) != (bright[x] < darkGroundBelow)) SET_DATA_BIT(mask, x);
        }
    }
    Pixa* pieces = nullptr;
    const BoxaPointer boxes(pixConnComp(coloured.get(), &pieces, 8));
    const PixaPointer owned(pieces);
    if (!boxes || !pieces) return telling;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 left = 0, top = 0, width = 0, height = 0, pixels = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &left, &top, &width, &height) != 0) continue;
        const PixPointer piece(pixaGetPix(pieces, i, L_CLONE));
        if (!piece || pixCountPixels(piece.get(), &pixels, nullptr) != 0 || !ground(width, height, pixels)) continue;
        // The ground's colour within its box, in the letters' holes too.
        for (int y = top; y < top + height; ++y) {
            const uchar* bright = grey.constScanLine(y);
            uchar* to = telling.scanLine(y);
            const l_uint32* mask = colouredData + y * colouredWords;
            for (int x = left; x < left + width; ++x) {
                if (GET_DATA_BIT(mask, x)) to[x] = bright[x];
            }
        }
    }
    return telling;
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

} // namespace vesk
