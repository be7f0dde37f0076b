#include "platform/recognition/TerminalCursor.h"

#include "platform/recognition/LeptonicaDestroy.h"
#include "platform/recognition/PageGround.h"

#include <QRect>

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

// Darker than this is ink.
constexpr int inkBelow = 128;
// A cell of a terminal's font, from small to large.
constexpr int leastCellHeight = 8;
constexpr int mostCellHeight = 48;
constexpr int leastCellWidth = 3;
// A cell is at least this many times as tall as it is wide; a check box is square...
constexpr double leastCellAspect = 1.4;
// ...and at most this many: a bold letter's stroke ("I", "l") alone is narrower.
constexpr double mostCellAspect = 3.0;
// A cursor's outline is one or two pixels thick.
constexpr int mostOutline = 2;

bool ink(const QImage& page, int x, int y)
{
    return page.constScanLine(y)[x] < inkBelow;
}

// How thick the outline of `box` is (1 or 2) where it is a closed outline with nothing inside, or 0.
int emptyOutline(const QImage& page, const QRect& box)
{
    for (int thickness = mostOutline; thickness >= 1; --thickness) {
        const QRect inside = box.adjusted(thickness, thickness, -thickness, -thickness);
        if (inside.width() < 1 || inside.height() < 1) continue;
        bool holds = true;
        for (int y = box.top(); y <= box.bottom() && holds; ++y) {
            for (int x = box.left(); x <= box.right() && holds; ++x) holds = ink(page, x, y) != inside.contains(x, y);
        }
        if (holds) return thickness;
    }
    return 0;
}

// Whether `box` is ink all through.
bool solid(const QImage& page, const QRect& box)
{
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (!ink(page, x, y)) return false;
        }
    }
    return true;
}

// The ground just outside `box`: the pixel left of it, or right of it at the page's edge.
uchar groundBeside(const QImage& page, const QRect& box)
{
    const int x = box.left() > 0 ? box.left() - 1 : std::min(box.right() + 1, page.width() - 1);
    return page.constScanLine(box.center().y())[x];
}

} // namespace

void TerminalCursor::erase(QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    const PixPointer dark = PageGround::shade(page, inkBelow, true);
    if (!dark) return;
    const BoxaPointer boxes(pixConnCompBB(dark.get(), 8));
    if (!boxes) return;
    for (l_int32 i = 0; i < boxaGetCount(boxes.get()); ++i) {
        l_int32 x = 0, y = 0, width = 0, height = 0;
        if (boxaGetBoxGeometry(boxes.get(), i, &x, &y, &width, &height) != 0) continue;
        if (height < leastCellHeight || height > mostCellHeight || width < leastCellWidth || height < leastCellAspect * width ||
            height > mostCellAspect * width) {
            continue;
        }
        const QRect box(x, y, width, height);
        const int thickness = emptyOutline(page, box);
        if (thickness == 0 && !solid(page, box)) continue;
        // The ground inside an empty box, which the outline stands on too; around a solid one.
        const QRect inside = box.adjusted(thickness, thickness, -thickness, -thickness);
        const uchar ground = thickness > 0 ? page.constScanLine(inside.top())[inside.left()] : groundBeside(page, box);
        for (int row = box.top(); row <= box.bottom(); ++row) std::memset(page.scanLine(row) + box.left(), ground, size_t(box.width()));
    }
}

} // namespace vesk
