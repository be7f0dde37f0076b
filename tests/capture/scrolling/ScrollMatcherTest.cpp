#include "capture/scrolling/ScrollMatcher.h"
#include "support/ScrollingDocument.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::scrollingDocument;
using vesk::test::scrollingNoise;
using vesk::test::textLines;
using vesk::test::transposed;

namespace {

// The view of `page` at `offset` along the axis.
QImage matcherView(const QImage& page, QSize viewport, ScrollAxis axis, int offset)
{
    const QPoint origin = axis == ScrollAxis::vertical ? QPoint(0, offset) : QPoint(offset, 0);
    return page.copy(QRect(origin, viewport));
}

// "Line 1 text" to "Line <count> text": a repeating layout whose lines differ only in their numbers.
QStringList numberedLines(int count)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    return lines;
}

// The page as the axis reads it: lines along the height (vertical) or along the width (horizontal).
QImage along(const QImage& page, ScrollAxis axis)
{
    return axis == ScrollAxis::vertical ? page : transposed(page);
}

QSize across(QSize viewport, ScrollAxis axis)
{
    return axis == ScrollAxis::vertical ? viewport : viewport.transposed();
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

TEST(ScrollMatcher, LinesThatDifferOnlyInTheirNumbersAreJoinedAtEveryShift)
{
    // 16 lines of 20 pixels in view; from one pixel to a whole screen less one line, where the one line
    // left in both frames is all there is to go by.
    const QImage page = textLines(400, numberedLines(200));
    const QSize viewport(400, 320);
    for (const ScrollAxis axis : allScrollAxes) {
        const QImage document = along(page, axis);
        for (const int shift : {1, 2, 7, 19, 20, 21, 45, 60, 137, 250, 300}) {
            SCOPED_TRACE(testing::Message() << (axis == ScrollAxis::vertical ? "vertical" : "horizontal") << " by " << shift);
            const QImage previous = matcherView(document, across(viewport, axis), axis, 290);
            const QImage next = matcherView(document, across(viewport, axis), axis, 290 + shift);
            EXPECT_EQ(ScrollMatcher::displacement(previous, next, axis), shift);
            // A misleading expectation does not overrule what the pixels say.
            EXPECT_EQ(ScrollMatcher::displacement(previous, next, axis, shift + 20), shift);
        }
    }
}

TEST(ScrollMatcher, RunsOfIdenticalAndBlankLinesAreJoinedWhereThePixelsAgree)
{
    // Numbered rows between runs of equal rules and of blank lines, each run shorter than the view.
    QStringList lines;
    for (int block = 0; block < 12; ++block) {
        for (int n = 1; n <= 4; ++n) lines.append(QStringLiteral("Row %1 text").arg(block * 4 + n));
        for (int rule = 0; rule < 5; ++rule) lines.append(QStringLiteral("----------"));
        for (int blank = 0; blank < 3; ++blank) lines.append(QString());
    }
    const QImage page = textLines(400, lines);
    const QSize viewport(400, 320);
    for (const int offset : {0, 80, 100, 170, 260}) {
        for (const int shift : {3, 20, 60, 100, 160}) {
            SCOPED_TRACE(testing::Message() << "from " << offset << " by " << shift);
            const QImage previous = matcherView(page, viewport, ScrollAxis::vertical, offset);
            const QImage next = matcherView(page, viewport, ScrollAxis::vertical, offset + shift);
            EXPECT_EQ(ScrollMatcher::displacement(previous, next, ScrollAxis::vertical), shift);
            EXPECT_EQ(ScrollMatcher::displacement(previous, next, ScrollAxis::vertical, shift - 20), shift);
        }
    }
}

TEST(ScrollMatcher, ExactTiesGoToTheExpectedShiftOrToNone)
{
    // A heading, then equal rules with blank lines between: once the heading has left the view, every
    // multiple of the 40-pixel period agrees exactly, and only the expected shift can choose.
    QStringList lines{QStringLiteral("Heading 1")};
    for (int i = 0; i < 40; ++i) lines << QStringLiteral("- - - - - - - -") << QString();
    const QImage page = textLines(400, lines);
    const QSize viewport(400, 320);
    const QImage previous = matcherView(page, viewport, ScrollAxis::vertical, 0);
    const QImage next = matcherView(page, viewport, ScrollAxis::vertical, 100);

    struct Case {
        std::optional<int> expected;
        std::optional<int> answer;
    };
    const Case cases[] = {
        {100, 100}, {97, 100}, {112, 100}, {60, 60}, {140, 140},
        {std::nullopt, std::nullopt}, // nothing to choose by
        {120, std::nullopt},          // halfway between 100 and 140
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expecting " << c.expected.value_or(-1));
        EXPECT_EQ(ScrollMatcher::displacement(previous, next, ScrollAxis::vertical, c.expected), c.answer);
    }
    // Frames alike: nothing moved, whatever was expected.
    const QImage still = matcherView(page, viewport, ScrollAxis::vertical, 60);
    EXPECT_EQ(ScrollMatcher::displacement(still, matcherView(page, viewport, ScrollAxis::vertical, 100),
                                          ScrollAxis::vertical, 40),
              0);
}

TEST(ScrollMatcher, AWideTerminalOfNumberedLinesJoinsWhereItMovedAndRefusesAFrameBeyondTheOverlap)
{
    // A terminal's whole text area, 776 × 596: its lines begin at the left side, so a margin of the width
    // holds their numbers, and the rest of every line is blank.
    const QImage page = textLines(802, numberedLines(400));
    const auto view = [&](int line) { return page.copy(26, line * 20, 776, 596); };

    struct Case {
        int from; // the first line shown, from 0
        int lines;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {10, 0, 0},       {10, 1, 20},        {10, 5, 100},       {15, 10, 200},     {30, 15, 300},
        {85, 5, 100},     {95, 10, 200},      {10, 29, 580},
        // Past the overlap: nothing the two frames share, whatever the last shift was.
        {10, 41, std::nullopt}, {10, 30, std::nullopt}, {60, 35, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from line " << c.from << " by " << c.lines << " lines");
        const QImage previous = view(c.from);
        const QImage next = view(c.from + c.lines);
        EXPECT_EQ(ScrollMatcher::displacement(previous, next, ScrollAxis::vertical), c.expected);
        for (const int expected : {20, 100, 300}) {
            EXPECT_EQ(ScrollMatcher::displacement(previous, next, ScrollAxis::vertical, expected), c.expected);
        }
    }
}
