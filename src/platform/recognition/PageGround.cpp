#include "platform/recognition/PageGround.h"

#include <algorithm>
#include <array>

namespace vesk {

namespace {

// Darker than this is a dark ground.
constexpr int darkGroundBelow = 128;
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
    for (int y = 0; y < grey.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(colours.constScanLine(y));
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const int red = qRed(from[x]), green = qGreen(from[x]), blue = qBlue(from[x]);
            to[x] = uchar(darkGround ? std::max({red, green, blue}) : std::min({red, green, blue}));
        }
    }
    return grey;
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
