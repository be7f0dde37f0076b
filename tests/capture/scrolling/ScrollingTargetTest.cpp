/*
 * Checks how a scrolling target is picked from a front-to-back list of windows, when it still
 * counts as visible, and how far one step scrolls it. Selection and visibility both look through
 * the program's own windows and are both blocked by another program's window over the region.
 * Windows are plain values here, so no real ones are needed.
 */
#include "capture/scrolling/ScrollingTarget.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

constexpr qint32 ownPid = 100;
// Spans x 200 to 600 and y 200 to 800, well inside the browser window's 100 to 900 and 100 to
// 1000.
const QRectF targetRegion(200, 200, 400, 600);

ScrollingWindow windowOf(quint32 id, qint32 pid, QRectF frame, int layer = 0, double alpha = 1)
{
    return ScrollingWindow{id, pid, frame, layer, alpha};
}

const ScrollingWindow browser = windowOf(1, 7, {100, 100, 800, 900});

} // namespace

TEST(ScrollingTarget, SelectsTheFrontmostWindowThatHoldsTheWholeRegion)
{
    struct Case {
        const char* name;
        QList<ScrollingWindow> windows; // front to back
        bool found;
    };
    // Overlap with any part of the region is enough to block: the floating panel covers only the
    // corner from (500, 700). In the partial case the window ends at y = 600, short of the
    // region's 800.
    const Case cases[] = {
        {"alone", {browser}, true},
        {"own panel and a transparent window looked through",
         {windowOf(2, ownPid, {0, 0, 1000, 1000}, 1), windowOf(3, 8, {0, 0, 1000, 1000}, 0, 0), browser}, true},
        {"a window elsewhere in front", {windowOf(4, 8, {900, 0, 300, 300}), browser}, true},
        {"another application's floating panel in front", {windowOf(5, 8, {500, 700, 200, 200}, 3), browser}, false},
        {"a window covering part of the region", {windowOf(6, 8, {550, 150, 300, 300}), browser}, false},
        {"the window holds only part of the region", {windowOf(1, 7, {100, 100, 800, 500})}, false},
        {"nothing there", {}, false},
    };
    for (const Case& c : cases) {
        const std::optional<ScrollingTarget> target = ScrollingTarget::select(targetRegion, c.windows, ownPid);
        EXPECT_EQ(target.has_value(), c.found) << c.name;
        if (target && c.found) {
            EXPECT_EQ(target->window, browser) << c.name;
            EXPECT_EQ(target->region, targetRegion) << c.name;
        }
    }
}

TEST(ScrollingTarget, IsVisibleOnlyInPlaceAndUncovered)
{
    const ScrollingTarget target{browser, targetRegion};
    struct Case {
        const char* name;
        QList<ScrollingWindow> windows;
        bool visible;
    };
    // Id, process and frame must all match. The moved and resized windows still hold the whole
    // region, yet they no longer count.
    const Case cases[] = {
        {"unchanged", {browser}, true},
        {"own window in front", {windowOf(2, ownPid, targetRegion, 1), browser}, true},
        {"moved", {windowOf(1, 7, {110, 100, 800, 900})}, false},
        {"resized", {windowOf(1, 7, {100, 100, 800, 901})}, false},
        {"another process reuses the id", {windowOf(1, 9, browser.frame)}, false},
        {"covered", {windowOf(3, 8, {300, 300, 50, 50}), browser}, false},
        {"closed", {windowOf(3, 8, {0, 0, 50, 50})}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(target.isVisible(c.windows, ownPid), c.visible) << c.name;
}

TEST(ScrollingTarget, StepIsThirtyPercentWithinItsBounds)
{
    // The step follows the region's side along the axis, kept between 24 and 240: 30% of 1000 is
    // 300 and is cut to 240, while 30% of 60 is 18 and is raised to 24.
    const auto step = [](QSizeF size, ScrollAxis axis) {
        return ScrollingTarget{browser, QRectF(QPointF(0, 0), size)}.step(axis);
    };
    EXPECT_EQ(step({400, 100}, ScrollAxis::vertical), 30);
    EXPECT_EQ(step({400, 700}, ScrollAxis::vertical), 210);
    EXPECT_EQ(step({400, 1000}, ScrollAxis::vertical), 240);
    EXPECT_EQ(step({300, 100}, ScrollAxis::horizontal), 90);
    EXPECT_EQ(step({60, 100}, ScrollAxis::horizontal), 24);
    EXPECT_EQ(step({400, 101.7}, ScrollAxis::vertical), 31); // 30.51 rounds to the nearest point
}
