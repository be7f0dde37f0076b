/*
 * Checks the geometry that places a pin: its first frame, keeping a frame inside a display,
 * choosing the display it belongs to, and re-homing it after a move. The expected values are
 * worked by hand against one 1440 by 875 area. The steps build on each other: a moved frame is
 * checked for usable numbers, matched to a display, and clamped when it lies on none.
 */
#include "pins/PinPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

using Display = PinPlacement::Display;

const QRectF laptop(0, 0, 1440, 875);

TEST(PinPlacement, FitCentresAtMost600By560NeverEnlargingBeyondTheMinimum)
{
    struct Case {
        QSizeF image;
        QRectF visible;
        QRectF frame;
    };
    // 1920 x 1080 scales to 600 x 337.5, leaving (1440 - 600) / 2 = 420 at the left. A minimum of
    // 120 x 80 overrides the proportions, so 1000 x 20 becomes 600 x 80, not 600 x 12. In the last
    // case that minimum exceeds the 100 x 60 area and shrinks by 0.75 to 90 x 60.
    for (const Case& c : std::initializer_list<Case>{
             {{1920, 1080}, laptop, {420, 268.75, 600, 337.5}},
             {{3000, 2000}, laptop, {420, 237.5, 600, 400}},
             {{100, 50}, laptop, {660, 397.5, 120, 80}},
             {{1000, 20}, {0, 0, 3000, 2000}, {1200, 960, 600, 80}},
             {{1920, 1080}, {500, 300, 100, 60}, {500, 300, 90, 60}},
         }) {
        SCOPED_TRACE(testing::Message() << c.image.width() << " x " << c.image.height());
        EXPECT_EQ(PinPlacement::fit(c.image, c.visible), c.frame);
    }
}

TEST(PinPlacement, ClampShrinksUniformlyAndMovesTheShortestWayInside)
{
    // The tighter ratio, 1440 / 2000 = 0.72, scales both sides.
    EXPECT_EQ(PinPlacement::clamp({0, 0, 2000, 1000}, laptop), QRectF(0, 0, 1440, 720));
    EXPECT_EQ(PinPlacement::clamp({100, 100, 200, 100}, laptop), QRectF(100, 100, 200, 100));
    EXPECT_EQ(PinPlacement::clamp({-50, 100, 200, 100}, laptop), QRectF(0, 100, 200, 100));
    EXPECT_EQ(PinPlacement::clamp({1400, 850, 200, 100}, laptop), QRectF(1240, 775, 200, 100));
}

TEST(PinPlacement, DisplayPrefersTheIdThenTheLargestOverlapThenTheEarliest)
{
    const Display left{QStringLiteral("1"), laptop, 2};
    const Display right{QStringLiteral("2"), {1440, 0, 1920, 1080}, 1};
    const Display empty{QStringLiteral("3"), {0, 0, 0, 100}, 1};
    const QRectF onRight(2000, 100, 300, 200);

    EXPECT_EQ(PinPlacement::display(onRight, QString(), {}), std::nullopt);
    EXPECT_EQ(PinPlacement::display(onRight, QStringLiteral("3"), {empty}), std::nullopt);
    EXPECT_EQ(PinPlacement::display(onRight, QStringLiteral("1"), {left, right}), left) << "the id wins anywhere";
    EXPECT_EQ(PinPlacement::display(onRight, QStringLiteral("9"), {empty, left, right}), right);
    // With no overlap anywhere the first display of non-zero size wins, here right because it is
    // listed before left.
    EXPECT_EQ(PinPlacement::display({9000, 9000, 10, 10}, QString(), {empty, right, left}), right) << "on no display";
    EXPECT_EQ(PinPlacement::display({1340, 0, 200, 100}, QString(), {left, right}), left) << "equal overlaps";
}

TEST(PinPlacement, AMovedFrameFollowsItsDisplayOrIsPulledBack)
{
    const Display left{QStringLiteral("1"), laptop, 2};
    const Display right{QStringLiteral("2"), {1440, 0, 1920, 1080}, 1};
    // Ten points lie on left and 190 on right, so right wins and the frame stays as it is,
    // although it sticks out.
    const QRectF overlapping(1430, 10, 200, 100);
    EXPECT_EQ(PinPlacement::moved(overlapping, {left, right}), std::pair(overlapping, right));
    EXPECT_EQ(PinPlacement::moved({5000, 5000, 200, 100}, {left, right}), std::pair(QRectF(1240, 775, 200, 100), left));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const QRectF& frame : {QRectF(10, 10, 0, 100), QRectF(nan, 10, 100, 100), QRectF(10'000'000, 10, 100, 100)}) {
        EXPECT_EQ(PinPlacement::moved(frame, {left}), std::nullopt);
    }
}

TEST(PinPlacement, FiniteMeansBelowTenMillionInMagnitude)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(PinPlacement::finite({9'999'999.5, 0, 10, 10}));
    // A negative width passes: only the magnitude counts.
    EXPECT_TRUE(PinPlacement::finite({0, 0, -9'999'999.5, 10}));
    for (const QRectF& rect : {QRectF(10'000'000, 0, 10, 10), QRectF(0, -10'000'000, 10, 10), QRectF(0, 0, -10'000'000, 10),
                               QRectF(0, 0, 10, std::numeric_limits<double>::quiet_NaN()), QRectF(inf, 0, 10, 10)}) {
        EXPECT_FALSE(PinPlacement::finite(rect));
    }
}

} // namespace
} // namespace vesk
