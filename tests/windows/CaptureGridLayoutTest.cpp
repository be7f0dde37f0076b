/*
 * Checks the grid's arithmetic without a window: each test builds a layout from width, card height
 * and card count, then compares its columns, card rectangles and visible range with worked
 * numbers.
 */
#include "windows/CaptureGridLayout.h"

#include <gtest/gtest.h>

using vesk::CaptureGridLayout;

TEST(CaptureGridLayout, FitsColumnsOfTwoHundredTwentyToFourHundredPointsAndCentresTheRow)
{
    struct Case {
        int width, columns, columnWidth, left;
    };
    // Columns stand 20 apart, so a second one needs 2 * 220 + 20 = 460. At 926, three columns get
    // (926 - 40) / 3 = 295, rounded down. At 2000, eight fill 1996 and the spare 4 is halved into
    // left 2.
    for (const Case& c : {Case{100, 1, 100, 0}, Case{220, 1, 220, 0}, Case{459, 1, 400, 29}, Case{460, 2, 220, 0},
                          Case{926, 3, 295, 0}, Case{2000, 8, 232, 2}}) {
        const CaptureGridLayout layout(c.width, 200, 20);
        EXPECT_EQ(layout.columns(), c.columns) << c.width;
        EXPECT_EQ(layout.columnWidth(), c.columnWidth) << c.width;
        EXPECT_EQ(layout.cardRect(0).left(), c.left) << c.width;
        EXPECT_LE(layout.cardRect(c.columns - 1).right(), c.width - 1) << c.width;
    }
}

TEST(CaptureGridLayout, RowsAreTwentyTwoPointsApartAndTheLastRowMayBeShort)
{
    const CaptureGridLayout layout(460, 200, 5); // 2 columns, 3 rows
    EXPECT_EQ(layout.rows(), 3);
    EXPECT_EQ(layout.height(), 3 * 200 + 2 * 22);
    EXPECT_EQ(layout.cardRect(4), QRect(0, 2 * 222, 220, 200));
    EXPECT_EQ(layout.cardRect(3).left(), 240);
    EXPECT_EQ(CaptureGridLayout(460, 200, 0).height(), 0);
}

TEST(CaptureGridLayout, ReachesOneRowBeyondWhatIsInView)
{
    const CaptureGridLayout layout(460, 200, 100); // 2 columns; rows 222 apart
    struct Case {
        int top, bottom, first, last;
    };
    // last is exclusive: rows 0 to 3 hold cards 0 to 7, giving 8. A view wholly below the cards
    // yields an empty range.
    for (const Case& c : {Case{0, 500, 0, 8},        // rows 0-2 in view, row 3 ahead
                          Case{2220, 2720, 18, 28},  // rows 10-12 in view, 9 and 13 around them
                          Case{10800, 11300, 94, 100}, // the end: nothing past the last card
                          Case{20000, 20500, 0, 0}}) {
        const auto range = layout.visible(c.top, c.bottom);
        EXPECT_EQ(range.first, c.first) << c.top;
        EXPECT_EQ(range.last, c.last) << c.top;
    }
}
