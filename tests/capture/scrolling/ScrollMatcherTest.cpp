#include "capture/scrolling/ScrollMatcher.h"
#include "support/ScrollingDocument.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::scrollingDocument;
using vesk::test::scrollingNoise;

namespace {

// The view of `page` at `offset` along the axis.
QImage matcherView(const QImage& page, QSize viewport, ScrollAxis axis, int offset)
{
    const QPoint origin = axis == ScrollAxis::vertical ? QPoint(0, offset) : QPoint(offset, 0);
    return page.copy(QRect(origin, viewport));
}


} // namespace

TEST(ScrollMatcher, FindsTheForwardShiftOnBothAxes)
{
    struct Case {
        ScrollAxis axis;
        QSize viewport;
        int shift;
    };
    // 900 pixels along the axis: the coarse search runs on 420 lines; 702 is the longest shift it reaches.
    const Case cases[] = {
        {ScrollAxis::vertical, {640, 900}, 0},   {ScrollAxis::vertical, {640, 900}, 1},
        {ScrollAxis::vertical, {640, 900}, 7},   {ScrollAxis::vertical, {640, 900}, 53},
        {ScrollAxis::vertical, {640, 900}, 137}, {ScrollAxis::vertical, {640, 900}, 702},
        {ScrollAxis::horizontal, {900, 500}, 0}, {ScrollAxis::horizontal, {900, 500}, 1},
        {ScrollAxis::horizontal, {900, 500}, 53}, {ScrollAxis::horizontal, {900, 500}, 137},
        {ScrollAxis::horizontal, {900, 500}, 702},
        // 2,000 long: the fine search reaches beyond 1,550 around coarse candidates scaled by 4.76.
        {ScrollAxis::vertical, {200, 2000}, 1560},
    };
    const QImage page = scrollingDocument({2000, 4000}, 51);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.axis == ScrollAxis::vertical ? "vertical " : "horizontal ")
                                        << c.viewport.width() << "x" << c.viewport.height() << " by " << c.shift);
        const QImage previous = matcherView(page, c.viewport, c.axis, 300);
        const QImage next = matcherView(page, c.viewport, c.axis, 300 + c.shift);
        EXPECT_EQ(ScrollMatcher::displacement(previous, next, c.axis), c.shift);
    }
}

TEST(ScrollMatcher, AnswersNoneRatherThanAGuess)
{
    const QImage page = scrollingDocument({800, 2000}, 7);
    const QSize viewport(640, 600);
    const QImage previous = matcherView(page, viewport, ScrollAxis::vertical, 0);

    // Frames of different sizes.
    EXPECT_EQ(ScrollMatcher::displacement(previous, page.copy(0, 50, 640, 601), ScrollAxis::vertical), std::nullopt);

    // Unrelated content.
    EXPECT_EQ(ScrollMatcher::displacement(scrollingNoise(viewport, 1), scrollingNoise(viewport, 2), ScrollAxis::vertical), std::nullopt);

    // Stripes of period 20: shifts 20 apart match equally well, so no shift can be trusted.
    QImage stripes(viewport.width(), 2000, QImage::Format_RGB32);
    stripes.fill(Qt::white);
    QPainter painter(&stripes);
    for (int y = 0; y < stripes.height(); y += 20) painter.fillRect(0, y, stripes.width(), 10, Qt::darkBlue);
    painter.end();
    EXPECT_EQ(ScrollMatcher::displacement(matcherView(stripes, viewport, ScrollAxis::vertical, 0),
                                          matcherView(stripes, viewport, ScrollAxis::vertical, 137), ScrollAxis::vertical),
              std::nullopt);

    // A blank view did not move as far as anyone can tell.
    QImage blank(viewport, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_EQ(ScrollMatcher::displacement(blank, blank, ScrollAxis::vertical), 0);
}

TEST(ScrollMatcher, SmallestFramesItJudges)
{
    // 40 across and 80 along the axis are the least it searches; noise rows make any shift unambiguous.
    const QImage strip = scrollingNoise({40, 200}, 3);
    EXPECT_EQ(ScrollMatcher::displacement(strip.copy(0, 0, 40, 80), strip.copy(0, 10, 40, 80), ScrollAxis::vertical), 10);
    EXPECT_EQ(ScrollMatcher::displacement(strip.copy(0, 0, 40, 80), strip.copy(0, 62, 40, 80), ScrollAxis::vertical), 62);
    EXPECT_EQ(ScrollMatcher::displacement(strip.copy(0, 0, 39, 80), strip.copy(0, 10, 39, 80), ScrollAxis::vertical),
              std::nullopt);
    EXPECT_EQ(ScrollMatcher::displacement(strip.copy(0, 0, 40, 79), strip.copy(0, 10, 40, 79), ScrollAxis::vertical),
              std::nullopt);
    // The same strip read across: 200 wide, 40 high.
    const QImage wide = scrollingNoise({200, 40}, 4);
    EXPECT_EQ(ScrollMatcher::displacement(wide.copy(0, 0, 80, 40), wide.copy(25, 0, 80, 40), ScrollAxis::horizontal), 25);
}
