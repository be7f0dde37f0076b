/*
 * Checks the rules by which the overlay's model turns clicks, drags and choices of kind and scope
 * into a target, a hint and a request. The tests share a layout of two adjoining displays with two
 * overlapping windows, and count calls of the changed callback to see which operations notify. The
 * choose, pick and select calls apply the rules and may drop or ignore a target, while setKind,
 * setScope and setTarget put a state in place directly.
 */
#include "capture/allinone/UnifiedCaptureModel.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

const FrozenDisplay wide(1, QRectF(0, 0, 1280, 720), 2);  // 2560 × 1440 pixels
// Begins at x = 1280, where the first display ends. Points share one coordinate space, so (1500,
// 100) lies on this display.
const FrozenDisplay beside(2, QRectF(1280, 0, 800, 600), 1);
// Listed before the window below, which makes it the front-most where both overlap, as at (150,
// 150). It ends at (500, 400), so (600, 600) reaches only the other one.
const UnifiedCaptureWindow front{7, 70, QRectF(100, 100, 400, 300), QStringLiteral("Shopping"), QStringLiteral("Notes")};
const UnifiedCaptureWindow back{8, 80, QRectF(0, 0, 1280, 720), QString(), QStringLiteral("Notes")};

class UnifiedCaptureModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Counts notifications, so tests can tell an ignored call from one that set the same value
        // again.
        model.changed = [this] { ++notified; };
    }

    UnifiedCaptureModel model{{wide, beside}, {front, back}, UnifiedCaptureOptions{}};
    int notified = 0;
};

} // namespace

TEST_F(UnifiedCaptureModelTest, ScrollingKeepsTheScopeAtArea)
{
    model.chooseScope(UnifiedCaptureScope::display);
    model.pick(QPointF(10, 10), wide);
    ASSERT_TRUE(model.target());
    notified = 0;
    // Scrolling works on an area only: the display scope and its target are dropped together, with
    // a single notification for both.
    model.chooseKind(UnifiedCaptureKind::scrolling);
    EXPECT_EQ(model.scope(), UnifiedCaptureScope::area);
    EXPECT_FALSE(model.target());
    EXPECT_EQ(notified, 1);

    // Window or display while scrolling: nothing changes, nobody is told.
    model.chooseScope(UnifiedCaptureScope::window);
    EXPECT_EQ(model.scope(), UnifiedCaptureScope::area);
    EXPECT_EQ(notified, 1);

    // Scrolling chosen in area scope keeps the area; so does choosing area again.
    model.select(QRectF(10, 10, 400, 300), wide);
    model.chooseKind(UnifiedCaptureKind::scrolling);
    model.chooseScope(UnifiedCaptureScope::area);
    EXPECT_EQ(model.target(), UnifiedCaptureTarget::area(wide, QRectF(10, 10, 400, 300)));
    // One from before, one for the selection, and one for the two repeated choices together.
    EXPECT_EQ(notified, 3);
    ASSERT_TRUE(model.request());
    EXPECT_EQ(model.request()->kind, UnifiedCaptureKind::scrolling);
}

TEST_F(UnifiedCaptureModelTest, PicksAndSelectsOnlyWhatTheScopeAndLayoutAllow)
{
    // Area scope: a click only notifies.
    model.pick(QPointF(150, 150), wide);
    // The click sets no target, because an area has to be dragged.
    EXPECT_FALSE(model.target());
    EXPECT_EQ(notified, 1);

    model.select(QRectF(10, 10, 100, 100), wide);
    const UnifiedCaptureTarget area = UnifiedCaptureTarget::area(wide, QRectF(10, 10, 100, 100));
    EXPECT_EQ(model.target(), area);
    EXPECT_EQ(notified, 2);
    // Off its display, or thinner than a pixel: ignored, the previous target stays.
    model.select(QRectF(1200, 10, 200, 100), wide);
    // 1200 + 200 passes the display's right edge at 1280, and 0.4 wide at scale 2 is only 0.8 of a
    // pixel.
    model.select(QRectF(10, 10, 0.4, 100), wide);
    EXPECT_EQ(model.target(), area);
    EXPECT_EQ(notified, 2);

    model.chooseScope(UnifiedCaptureScope::window);
    EXPECT_FALSE(model.target());
    model.pick(QPointF(150, 150), wide);
    EXPECT_EQ(model.target(), UnifiedCaptureTarget::window(front));  // the front-most under the point
    model.pick(QPointF(600, 600), wide);
    EXPECT_EQ(model.target(), UnifiedCaptureTarget::window(back));
    model.pick(QPointF(1500, 100), beside);
    // No window lies under this point, so the previous pick is cleared and not kept.
    EXPECT_FALSE(model.target());
    const int before = notified;
    // A display missing from the layout, or a point off the display: nothing happens.
    model.pick(QPointF(150, 150), FrozenDisplay(1, wide.frame, 1));
    // x = 150 lies left of this display, which begins at 1280.
    model.pick(QPointF(150, 150), beside);
    model.select(QRectF(10, 10, 100, 100), wide);  // not area scope
    EXPECT_EQ(notified, before);

    model.chooseScope(UnifiedCaptureScope::display);
    model.pick(QPointF(1500, 100), beside);
    EXPECT_EQ(model.target(), UnifiedCaptureTarget::display(beside));
    // Choosing the current scope again keeps the target, whereas a change of scope clears it.
    model.chooseScope(UnifiedCaptureScope::display);
    EXPECT_EQ(model.target(), UnifiedCaptureTarget::display(beside));
}

TEST_F(UnifiedCaptureModelTest, OptionWritesAlwaysNotify)
{
    UnifiedCaptureOptions options = model.options();
    options.delay = 5;
    model.setOptions(options);
    // Writing equal options a second time still notifies, hence the count of 2.
    model.setOptions(options);
    EXPECT_EQ(model.options().delay, 5);
    EXPECT_EQ(notified, 2);
    // The plain setters stay silent, unlike chooseKind() and select(), so a caller that needs the
    // callback cannot rely on them.
    model.setKind(UnifiedCaptureKind::text);
    model.setTarget(UnifiedCaptureTarget::display(wide));
    EXPECT_EQ(notified, 2);
}

TEST_F(UnifiedCaptureModelTest, Hints)
{
    struct Case {
        const char* name;
        UnifiedCaptureKind kind;
        UnifiedCaptureScope scope;
        std::optional<UnifiedCaptureTarget> target;
        QString hint;
    };
    // Sizes are judged and shown in pixels, at scale 2 here: 1.5 wide is 3 pixels, too few for
    // recording, and 40 × 40 is 80 × 80, too few for scrolling. 100.25 × 50.75 gives 200.5 ×
    // 101.5, shown as 201 × 102.
    const Case cases[] = {
        {"scrolling", UnifiedCaptureKind::scrolling, UnifiedCaptureScope::area, std::nullopt,
         QStringLiteral("Drag around scrollable content. Leave out fixed headers and sidebars.")},
        {"window", UnifiedCaptureKind::recording, UnifiedCaptureScope::window, std::nullopt,
         QStringLiteral("Click a window, then confirm. S, V, T or G switches mode.")},
        {"display", UnifiedCaptureKind::text, UnifiedCaptureScope::display, std::nullopt,
         QStringLiteral("Click the display you want, then confirm.")},
        {"area screenshot", UnifiedCaptureKind::screenshot, UnifiedCaptureScope::area, std::nullopt,
         QStringLiteral("Drag an area, then choose capture screenshot.")},
        {"area text", UnifiedCaptureKind::text, UnifiedCaptureScope::area, std::nullopt,
         QStringLiteral("Drag an area, then choose extract text.")},
        {"recording too small", UnifiedCaptureKind::recording, UnifiedCaptureScope::area,
         UnifiedCaptureTarget::area(wide, QRectF(0, 0, 1.5, 100)), QStringLiteral("Choose a larger area for recording.")},
        {"scrolling too small", UnifiedCaptureKind::scrolling, UnifiedCaptureScope::area,
         UnifiedCaptureTarget::area(wide, QRectF(0, 0, 40, 40)), QStringLiteral("Choose a larger area for scrolling.")},
        {"area", UnifiedCaptureKind::screenshot, UnifiedCaptureScope::area,
         UnifiedCaptureTarget::area(wide, QRectF(0, 0, 100.25, 50.75)),
         QStringLiteral("201 × 102 px selected · Drag again to replace")},
        {"display target", UnifiedCaptureKind::screenshot, UnifiedCaptureScope::display,
         UnifiedCaptureTarget::display(wide), QStringLiteral("2560 × 1440 px display selected")},
        {"window with a title", UnifiedCaptureKind::screenshot, UnifiedCaptureScope::window,
         UnifiedCaptureTarget::window(front), QStringLiteral("Notes · Shopping")},
        {"window without a title", UnifiedCaptureKind::recording, UnifiedCaptureScope::window,
         UnifiedCaptureTarget::window(back), QStringLiteral("Notes · Untitled window")},
    };
    for (const Case& c : cases) {
        // Uses the setters because chooseKind() and chooseScope() could drop the target or refuse
        // the combination a row needs.
        model.setKind(c.kind);
        model.setScope(c.scope);
        model.setTarget(c.target);
        EXPECT_EQ(model.hint(), c.hint) << c.name;
        // A request needs a target that is large enough. The too-small rows are recognized by
        // hints that begin with "Choose", so rewording those hints affects this check: of the six
        // rows with a target, four give a request.
        EXPECT_EQ(model.request().has_value(), c.target && !c.hint.startsWith(QStringLiteral("Choose"))) << c.name;
    }
}
