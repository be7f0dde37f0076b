#include "platform/recognition/StrikeThrough.h"

#include "platform/recognition/PageGround.h"

#include <QList>
#include <QRect>

namespace vesk {

namespace {

// Darker than this is ink, the light grey of a struck task's letters included.
constexpr int greyInkBelow = 160;
// A struck line runs across a few letters at least, and is one to three pixels thick: a thicker one is a bar.
constexpr int leastLength = 40;
constexpr int mostThickness = 3;
// At least this share of a line's columns has a letter's stroke crossing it, ink right above and right below:
// a rule under or between lines of text, an underline or a table's rule, touches the letters of one side at
// most.
constexpr double leastCrossed = 0.1;

bool inkAt(const QImage& page, int x, int y)
{
    return y >= 0 && y < page.height() && page.constScanLine(y)[x] < greyInkBelow;
}

// Runs of ink in a row of at least `leastLength`, as [first, last] columns.
QList<std::pair<int, int>> longRuns(const QImage& page, int y)
{
    QList<std::pair<int, int>> runs;
    int start = -1;
    for (int x = 0; x <= page.width(); ++x) {
        const bool dark = x < page.width() && inkAt(page, x, y);
        if (dark && start < 0) start = x;
        if (!dark && start >= 0) {
            if (x - start >= leastLength) runs.append({start, x - 1});
            start = -1;
        }
    }
    return runs;
}

// Whether every column of [first, last] is ink in row `y`.
bool inkAcross(const QImage& page, int y, int first, int last)
{
    for (int x = first; x <= last; ++x) {
        if (!inkAt(page, x, y)) return false;
    }
    return true;
}

} // namespace

void StrikeThrough::remove(QImage& page)
{
    Q_ASSERT(page.format() == QImage::Format_Grayscale8);
    QList<QRect> struck;
    for (int y = 0; y < page.height(); ++y) {
        for (const auto& [first, last] : longRuns(page, y)) {
            // A line starts at the row of its run: the rows above it are not ink across the same columns.
            if (inkAcross(page, y - 1, first, last) && y > 0) continue;
            int bottom = y;
            while (bottom + 1 < page.height() && bottom - y + 1 <= mostThickness && inkAcross(page, bottom + 1, first, last)) ++bottom;
            if (bottom - y + 1 > mostThickness) continue;
            int crossed = 0;
            for (int x = first; x <= last; ++x) crossed += inkAt(page, x, y - 1) && inkAt(page, x, bottom + 1) ? 1 : 0;
            if (crossed >= leastCrossed * (last - first + 1)) struck.append(QRect(QPoint(first, y), QPoint(last, bottom)));
        }
    }
    if (struck.isEmpty()) return;
    // Each line's own ground, found before any is taken out: a panel of another shade than the page's.
    QList<uchar> grounds;
    for (const QRect& line : std::as_const(struck)) grounds.append(uchar(PageGround::around(page, line)));
    for (qsizetype n = 0; n < struck.size(); ++n) {
        const QRect& line = struck[n];
        const uchar ground = grounds[n];
        for (int x = line.left(); x <= line.right(); ++x) {
            if (inkAt(page, x, line.top() - 1) && inkAt(page, x, line.bottom() + 1)) continue;
            for (int y = line.top(); y <= line.bottom(); ++y) page.scanLine(y)[x] = ground;
        }
    }
}

} // namespace vesk
