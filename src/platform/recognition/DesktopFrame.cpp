#include "platform/recognition/DesktopFrame.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <numeric>

namespace vesk {

namespace {

// A window's ground is light once the page is dark on light. A desktop may be darker, whether of a mid grey
// that the page's turning takes for no ground of its own (a grainy one straddles the line) or not turned at all:
// the engine takes either for ink around the whole window.
constexpr int leastGroundGrey = 128;
// A frame lighter than this is ground to the engine's threshold, whatever it closes in: a light window's own
// margin around its views, which is part of what the window shows.
constexpr int mostFrameGrey = 232;
// A desktop is one colour, flat or with a fine grain of a few levels (a photograph's, or dithering)...
constexpr int leastFrameStep = 2;
constexpr int mostFrameStep = 16;
// ...which holds all but this share of the pixels of a side the desktop runs along...
constexpr double mostGrainOutside = 0.01;
// ...and stands this many levels from the window's ground, and twice its grain: a desktop of nearly the page's
// grey is as good as the page's ground.
constexpr int leastGroundStep = 8;
// A side of the picture along the desktop has at least this share of its pixels in the frame...
constexpr double leastFramedSide = 0.9;
// ...and the desktop runs along this many sides: a window in a corner of the screen, or wider than the area
// taken, has it on two or three; a panel or a bar of its own ground at one side of a window is part of what the
// window shows, and its edge parts its text from the rest.
constexpr int leastFramedSides = 2;
// The window is at least this share of the picture, however wide the desktop around it; around a page of the
// desktop's own ground (no window taken with it) what is left are letters and a few small panels.
constexpr double leastWindowShare = 0.25;

// The picture's outermost pixels, side by side: top, bottom, left, right.
std::array<QList<int>, 4> sides(const QImage& page)
{
    std::array<QList<int>, 4> greys;
    const uchar* top = page.constScanLine(0);
    const uchar* bottom = page.constScanLine(page.height() - 1);
    for (int x = 0; x < page.width(); ++x) {
        greys[0].append(top[x]);
        greys[1].append(bottom[x]);
    }
    for (int y = 0; y < page.height(); ++y) {
        greys[2].append(page.constScanLine(y)[0]);
        greys[3].append(page.constScanLine(y)[page.width() - 1]);
    }
    return greys;
}

// The middle grey of the outermost pixels near the most common one: a grainy desktop's own grey, which its
// most common grey can miss by the grain's width.
int middle(const std::array<QList<int>, 4>& sides, int common)
{
    QList<int> near;
    for (const QList<int>& side : sides) {
        std::copy_if(side.begin(), side.end(), std::back_inserter(near), [&](int grey) { return std::abs(grey - common) <= mostFrameStep; });
    }
    if (near.isEmpty()) return common;
    std::nth_element(near.begin(), near.begin() + near.size() / 2, near.end());
    return near[near.size() / 2];
}

// How far from the desktop's grey its grain reaches: the least step that holds nearly all pixels of as many
// sides as a desktop runs along, `leastFrameStep` where none.
int grain(const std::array<QList<int>, 4>& sides, int frame)
{
    for (int step = leastFrameStep; step <= mostFrameStep; ++step) {
        const auto held = std::count_if(sides.begin(), sides.end(), [&](const QList<int>& side) {
            const auto inside = std::count_if(side.begin(), side.end(), [&](int grey) { return std::abs(grey - frame) <= step; });
            return double(side.size() - inside) <= mostGrainOutside * double(side.size());
        });
        if (held >= leastFramedSides) return step;
    }
    return leastFrameStep;
}

} // namespace

QRect DesktopFrame::inside(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const std::array<QList<int>, 4> edges = sides(page);
    const int frame = middle(edges, PageGround::atEdges(page));
    if (frame > mostFrameGrey) return page.rect();
    const int step = grain(edges, frame);
    // The pixels of the frame's grey that reach the picture's edge.
    const PixPointer lighter = PageGround::shade(page, frame - step, false);
    const PixPointer darker = PageGround::shade(page, frame + step + 1, true);
    const PixPointer shade(lighter && darker ? pixAnd(nullptr, lighter.get(), darker.get()) : nullptr);
    if (!shade) return page.rect();
    const PixPointer outer(pixExtractBorderConnComps(shade.get(), 4));
    if (!outer) return page.rect();
    const l_uint32* outerData = pixGetData(outer.get());
    const int outerWords = pixGetWpl(outer.get());
    const auto framed = [&](int x, int y) { return GET_DATA_BIT(outerData + y * outerWords, x) != 0; };
    std::array<qsizetype, 4> framedPixels{};
    for (int x = 0; x < page.width(); ++x) {
        framedPixels[0] += framed(x, 0) ? 1 : 0;
        framedPixels[1] += framed(x, page.height() - 1) ? 1 : 0;
    }
    for (int y = 0; y < page.height(); ++y) {
        framedPixels[2] += framed(0, y) ? 1 : 0;
        framedPixels[3] += framed(page.width() - 1, y) ? 1 : 0;
    }
    const int lengths[] = {page.width(), page.width(), page.height(), page.height()};
    int framedSides = 0;
    for (size_t side = 0; side < framedPixels.size(); ++side) {
        framedSides += double(framedPixels[side]) >= leastFramedSide * lengths[side] ? 1 : 0;
    }
    if (framedSides < leastFramedSides) return page.rect();
    // What the frame closes in, and its most common grey: the window's ground.
    std::array<qsizetype, 256> counts{};
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y) {
        const uchar* row = page.constScanLine(y);
        const l_uint32* line = outerData + y * outerWords;
        for (int x = 0; x < page.width(); ++x) {
            if (GET_DATA_BIT(line, x)) continue;
            ++counts[row[x]];
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    const int ground = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    const qsizetype closedIn = std::accumulate(counts.begin(), counts.end(), qsizetype(0));
    if (ground < leastGroundGrey || closedIn < leastWindowShare * qsizetype(page.width()) * page.height() ||
        std::abs(frame - ground) < std::max(leastGroundStep, 2 * step)) {
        return page.rect();
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace vesk
