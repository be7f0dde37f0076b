#include "capture/scrolling/ScrollAccumulator.h"
#include "support/AwaitTask.h"
#include "support/ScrollingDocument.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::scrollingDocument;
using vesk::test::samePixels;
using vesk::test::scrollingNoise;
using vesk::test::awaitTask;
using Update = ScrollAccumulator::Update;

namespace {

Update appendFrame(ScrollAccumulator& accumulator, const QImage& frame)
{
    return awaitTask(accumulator.append(frame));
}

} // namespace

TEST(ScrollAccumulator, JoinsTheNewStripsIntoTheDocumentsOpening)
{
    for (const ScrollAxis axis : allScrollAxes) {
        const bool vertical = axis == ScrollAxis::vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const QImage page = scrollingDocument(vertical ? QSize(800, 4000) : QSize(4000, 600), 17);
        const QSize viewport(800, 600);
        const auto view = [&](int offset) {
            return page.copy(QRect(vertical ? QPoint(0, offset) : QPoint(offset, 0), viewport));
        };
        const int start = vertical ? 600 : 800;

        ScrollAccumulator accumulator(axis);
        EXPECT_EQ(appendFrame(accumulator, view(0)), Update::first());
        EXPECT_EQ(appendFrame(accumulator, view(0)), Update::unchanged());
        // A frame that matches nothing leaves the last accepted frame as the reference.
        EXPECT_EQ(appendFrame(accumulator, scrollingNoise(viewport, 5)), Update::unmatched());
        EXPECT_EQ(appendFrame(accumulator, view(150)), Update::appended(start + 150));
        EXPECT_EQ(appendFrame(accumulator, view(300)), Update::appended(start + 300));
        EXPECT_EQ(appendFrame(accumulator, view(450)), Update::appended(start + 450));
        EXPECT_EQ(accumulator.size(), vertical ? QSize(800, 1050) : QSize(1250, 600));

        const QImage joined = awaitTask(accumulator.finish());
        EXPECT_TRUE(samePixels(joined, page.copy(QRect(QPoint(0, 0), accumulator.size()))));
    }
}

TEST(ScrollAccumulator, SizeLimits)
{
    EXPECT_TRUE(ScrollAccumulator::withinLimits(32000, 3125)); // exactly 100,000,000 pixels
    EXPECT_FALSE(ScrollAccumulator::withinLimits(32000, 3126));
    EXPECT_FALSE(ScrollAccumulator::withinLimits(32001, 1));
    EXPECT_FALSE(ScrollAccumulator::withinLimits(1, 32001));

    // Refused even as the first frame, and nothing is kept.
    ScrollAccumulator accumulator(ScrollAxis::horizontal);
    EXPECT_EQ(appendFrame(accumulator, scrollingNoise({32001, 1}, 1)), Update::limit());
    EXPECT_EQ(accumulator.size(), QSize(0, 0));
    const QImage frame = scrollingNoise({300, 200}, 2);
    EXPECT_EQ(appendFrame(accumulator, frame), Update::first());
    EXPECT_TRUE(samePixels(awaitTask(accumulator.finish()), frame));
}

TEST(ScrollAccumulator, AStripPastTheLimitIsRefusedAndChangesNothing)
{
    // Frames 48 × 2,000 walk down a noise column until the result is 31,990 pixels high.
    const QImage column = scrollingNoise({48, 32500}, 9);
    const auto view = [&](int offset) { return column.copy(0, offset, 48, 2000); };
    ScrollAccumulator accumulator(ScrollAxis::vertical);
    ASSERT_EQ(appendFrame(accumulator, view(0)), Update::first());
    int offset = 0;
    for (int i = 0; i < 19; ++i) {
        offset += 1500;
        ASSERT_EQ(appendFrame(accumulator, view(offset)), Update::appended(2000 + offset));
    }
    offset += 1490;
    ASSERT_EQ(appendFrame(accumulator, view(offset)), Update::appended(31990));

    EXPECT_EQ(appendFrame(accumulator, view(offset + 11)), Update::limit());
    EXPECT_EQ(accumulator.height(), 31990);
    // Still matched against the last accepted frame.
    EXPECT_EQ(appendFrame(accumulator, view(offset + 10)), Update::appended(32000));
}
