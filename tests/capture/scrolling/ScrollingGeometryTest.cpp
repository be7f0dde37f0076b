/*
 * Checks which scrolling areas are accepted, how they are measured and where they are placed. A
 * refused area is told by the sentence its error carries, read through errorSentence, with an
 * empty string standing for acceptance. Accepted geometry is read back as a rectangle relative to
 * the display's corner and a size in whole pixels.
 */
#include "capture/scrolling/ScrollingGeometry.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using vesk::test::errorSentence;

namespace {

const QString offDisplay = QStringLiteral("Keep the entire scrolling area on one display.");
const QString tooSmall = QStringLiteral("Choose a larger scrolling area.");
const QString tooLarge = QStringLiteral("That capture is too large. Choose a smaller area.");

} // namespace

TEST(ScrollAxis, TextRoundTripsAndRefusesOthers)
{
    for (const ScrollAxis axis : allScrollAxes) EXPECT_EQ(scrollAxisFromText(scrollAxisText(axis)), axis);
    EXPECT_EQ(scrollAxisText(ScrollAxis::horizontal), QStringLiteral("horizontal"));
    // Matching is case-sensitive: a capital letter is enough to give no axis.
    EXPECT_EQ(scrollAxisFromText(QStringLiteral("Vertical")), std::nullopt);
}

TEST(ScrollingGeometry, RefusesRegionsWithTheirSentence)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Far larger than the areas tested for size, so that those are refused for their size and not
    // for leaving the display.
    const QRectF display(0, 0, 40000, 40000);
    struct Case {
        QRectF region;
        double scale;
        ScrollAxis axis;
        QString sentence; // empty: accepted
    };
    // The least size is 100 along the scrolling axis and 80 across it, so the axis decides whether
    // 80 × 100 or 100 × 80 passes. It is measured before scaling: 100.2 × 100 at 0.5 passes with
    // about 51 × 50 pixels. Upper limits apply to pixels: 16001 at scale 2 is 32002 on one side,
    // while 10000 × 10000 passes and one more column does not.
    const Case cases[] = {
        {{10, 10, 80, 100}, 1, ScrollAxis::vertical, {}},
        {{10, 10, 79, 100}, 1, ScrollAxis::vertical, tooSmall},
        {{10, 10, 80, 99}, 1, ScrollAxis::vertical, tooSmall},
        {{10, 10, 100, 80}, 1, ScrollAxis::horizontal, {}},
        {{10, 10, 99, 80}, 1, ScrollAxis::horizontal, tooSmall},
        {{10, 10, 100, 79}, 1, ScrollAxis::horizontal, tooSmall},
        {{10, 10, 200, 200}, 0, ScrollAxis::vertical, tooSmall},
        {{10, 10, 200, 200}, -1, ScrollAxis::vertical, tooSmall},
        {{10, 10, 200, 200}, inf, ScrollAxis::vertical, offDisplay},
        {{10, 10, 0, 200}, 1, ScrollAxis::vertical, offDisplay},
        {{10, 10, inf, 200}, 1, ScrollAxis::vertical, offDisplay},
        {{39950, 10, 100, 200}, 1, ScrollAxis::vertical, offDisplay},
        {{0, 0, 16001, 1000}, 2, ScrollAxis::vertical, tooLarge},
        {{0, 0, 10000, 10000}, 1, ScrollAxis::vertical, {}},
        {{0, 0, 10001, 10000}, 1, ScrollAxis::vertical, tooLarge},
        {{0, 0, 100.2, 100}, 0.5, ScrollAxis::vertical, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.region.x() << "," << c.region.y() << " " << c.region.width() << "x"
                                        << c.region.height() << " @" << c.scale);
        EXPECT_EQ(errorSentence([&] { ScrollingGeometry(c.region, display, c.scale, c.axis); }), c.sentence);
    }
}

TEST(ScrollingGeometry, PixelSizeAndDisplayRelativeRect)
{
    // A region at global (1540, 200) on a scale-2 display whose frame begins at (1440, 0).
    const ScrollingGeometry geometry({1540, 200, 1000, 1000}, {1440, 0, 2560, 1440}, 2, ScrollAxis::vertical);
    // The display's origin is subtracted: 1540 − 1440 = 100.
    EXPECT_EQ(geometry.rect, QRectF(100, 200, 1000, 1000));
    EXPECT_EQ(geometry.pixelWidth, 2000);
    EXPECT_EQ(geometry.pixelHeight, 2000);

    // Fractions round up to whole pixels.
    const ScrollingGeometry fractional({0, 0, 100.25, 120.5}, {0, 0, 800, 600}, 1.5, ScrollAxis::vertical);
    // 100.25 × 1.5 = 150.375 gives 151, and 120.5 × 1.5 = 180.75 gives 181.
    EXPECT_EQ(fractional.pixelWidth, 151);
    EXPECT_EQ(fractional.pixelHeight, 181);
}

TEST(ScrollingGeometry, RegionMustLieOnOneDisplayButMayTouchItsEdges)
{
    const QRectF display(1440, 0, 1920, 1080);
    EXPECT_EQ(errorSentence([&] { ScrollingGeometry({1440, 0, 1920, 1080}, display, 1, ScrollAxis::vertical); }),
              QString());
    // Crossing into the display on the left.
    EXPECT_EQ(errorSentence([&] { ScrollingGeometry({1400, 100, 300, 300}, display, 1, ScrollAxis::vertical); }),
              offDisplay);
}
