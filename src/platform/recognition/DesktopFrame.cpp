#include "platform/recognition/DesktopFrame.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

namespace vesk {

namespace {

// A frame darker than this is ink once the page is dark on light, and a window's ground too.
constexpr int leastGroundGrey = 128;
// A frame lighter than this is ground to the engine's threshold, whatever it closes in: a light window's own
// margin around its views, which is part of what the window shows.
constexpr int mostFrameGrey = 232;
// A desktop is one flat colour...
constexpr int mostFrameStep = 2;
// ...and stands this many levels from the window's ground: a desktop of nearly the page's grey is as good as the
// page's ground.
constexpr int leastGroundStep = 8;
// A frame holds at least this share of the picture's outermost pixels: a panel or a bar of its own ground at
// one side of a window is part of what the window shows, and its edge parts its text from the rest.
constexpr double leastFramedEdge = 0.9;
// The window is at least this share of the picture, however wide the desktop around it; around a page of the
// desktop's own ground (no window taken with it) what is left are letters and a few small panels.
constexpr double leastWindowShare = 0.25;

} // namespace

QRect DesktopFrame::inside(const QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const int frame = PageGround::atEdges(page);
    if (frame < leastGroundGrey || frame > mostFrameGrey) return page.rect();
    // The pixels of the frame's grey that reach the picture's edge.
    const PixPointer lighter = PageGround::shade(page, frame - mostFrameStep, false);
    const PixPointer darker = PageGround::shade(page, frame + mostFrameStep + 1, true);
    const PixPointer shade(lighter && darker ? pixAnd(nullptr, lighter.get(), darker.get()) : nullptr);
    if (!shade) return page.rect();
    const PixPointer outer(pixExtractBorderConnComps(shade.get(), 4));
    if (!outer) return page.rect();
    const l_uint32* outerData = pixGetData(outer.get());
    const int outerWords = pixGetWpl(outer.get());
    qsizetype edge = 0, framed = 0;
    for (int y = 0; y < page.height(); ++y) {
        const l_uint32* line = outerData + y * outerWords;
        const int step = y == 0 || y == page.height() - 1 ? 1 : std::max(1, page.width() - 1);
        for (int x = 0; x < page.width(); x += step) {
            ++edge;
            framed += GET_DATA_BIT(line, x) ? 1 : 0;
        }
    }
    if (framed < leastFramedEdge * double(edge)) return page.rect();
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
        std::abs(frame - ground) < leastGroundStep) {
        return page.rect();
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace vesk
