#include "editor/document/Annotation.h"
#include "editor/tools/HighlightMap.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;

namespace {

// A line of evenly spaced words of the given widths, 10 pixels apart.
HighlightLine textLine(double x, double y, double height, QList<double> widths, bool rightToLeft = false)
{
    HighlightLine line;
    line.rightToLeft = rightToLeft;
    double at = x;
    for (const double width : widths) {
        line.words.append(QRectF(at, y, width, height));
        at += width + 10;
    }
    line.rect = QRectF(x, y, at - 10 - x, height);
    return line;
}

// A column of lines 20 pixels high every 30 pixels, three words of 50 each.
HighlightMap columnOf(int count, double x = 100)
{
    HighlightMap map;
    map.size = QSizeF(2000, 30.0 * count + 100);
    for (int i = 0; i < count; ++i) map.lines.append(textLine(x, 50 + 30.0 * i, 20, {50, 50, 50}));
    return map;
}

} // namespace

TEST(HighlightMap, LineUnderAPointWithItsSlop)
{
    HighlightMap map;
    map.size = QSizeF(1000, 1000);
    map.lines = {textLine(0, 100, 5, {100}), textLine(0, 300, 20, {100}), textLine(0, 500, 50, {100})};
    struct Case {
        QPointF point;
        std::optional<qsizetype> line;
    };
    const Case cases[] = {
        {{50, 100 - 3}, 0},   {{50, 100 - 3.1}, std::nullopt}, {{50, 320 + 7.9}, 1}, {{50, 320 + 8}, std::nullopt},
        {{50, 500 - 12}, 2},  {{-12, 520}, 2},                 {{112, 520}, std::nullopt}, // maximum edge excluded
        {{NAN, 100}, std::nullopt}, {{50, INFINITY}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(map.line(c.point), c.line) << c.point.x() << "," << c.point.y();

    // Two grown boxes: the nearer centre wins, the earlier line on a tie.
    map.lines = {textLine(0, 100, 20, {100}), textLine(0, 124, 20, {100})};
    EXPECT_EQ(map.line({50, 117}), 0);
    EXPECT_EQ(map.line({50, 123}), 1);
    EXPECT_EQ(map.line({50, 122}), 0);
}

TEST(HighlightMap, RectanglesOfADrag)
{
    const HighlightMap map = columnOf(3);
    // One line, either direction: the words between the two points, 2 pixels wider and 3.2 taller each side.
    const QRectF oneLine(158, 46.8, 114, 26.4);
    EXPECT_EQ(map.rectangles({170, 60}, {260, 60}), QList<QRectF>{oneLine});
    EXPECT_EQ(map.rectangles({260, 60}, {170, 60}), QList<QRectF>{oneLine});
    // Two lines downwards: the top from the start word to its end, the bottom from its start to the end word.
    const QList<QRectF> down = map.rectangles({170, 60}, {120, 90});
    ASSERT_EQ(down.size(), 2);
    EXPECT_EQ(down[0].left(), 158);
    EXPECT_EQ(down[0].right(), 272);
    EXPECT_EQ(down[1].left(), 98);
    EXPECT_EQ(down[1].right(), 152);
    // Far below the column ends on its last line; off text gives nothing.
    EXPECT_EQ(map.rectangles({120, 60}, {120, 5000}).size(), 3);
    EXPECT_TRUE(map.rectangles({1500, 60}, {120, 90}).isEmpty());
    EXPECT_TRUE(map.rectangles({120, 60}, {NAN, 90}).isEmpty());

    // Right-to-left: the top line from its left end to the start word, the bottom from the end word on.
    HighlightMap rtl = map;
    for (HighlightLine& line : rtl.lines) line.rightToLeft = true;
    const QList<QRectF> back = rtl.rectangles({170, 60}, {170, 90});
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].left(), 98);
    EXPECT_EQ(back[0].right(), 212);
    EXPECT_EQ(back[1].left(), 158);
    EXPECT_EQ(back[1].right(), 272);

    // A neighbouring column overlapping by less than a quarter is never highlighted.
    HighlightMap columns = map;
    columns.lines.append(textLine(240, 65, 20, {50, 50, 50}));
    EXPECT_EQ(columns.rectangles({120, 60}, {120, 120}).size(), 3);

    // Clipped to the image; nothing left is nothing drawn.
    HighlightMap edge;
    edge.size = QSizeF(200, 200);
    edge.lines = {textLine(0, 0, 20, {50})};
    EXPECT_EQ(edge.rectangles({10, 10}, {10, 10}), QList<QRectF>{QRectF(0, 0, 52, 23.2)});
}

TEST(HighlightMap, AtMost256LinesPerDrag)
{
    const HighlightMap map = columnOf(300);
    EXPECT_EQ(map.rectangles({120, 60}, {120, 50 + 30 * 255 + 10}).size(), 256);
    EXPECT_TRUE(map.rectangles({120, 60}, {120, 50 + 30 * 256 + 10}).isEmpty());
    EXPECT_FALSE(map.annotation({120, 60}, {120, 50 + 30 * 299 + 10}, Ink{}));
}

TEST(HighlightMap, AnnotationStoresUnitRectanglesOfItsBounds)
{
    const HighlightMap map = columnOf(2);
    const std::optional<Annotation> one = map.annotation({120, 60}, {120, 60}, Ink{0, 1, 0, 1});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->tool, EditTool::highlight);
    EXPECT_EQ(one->width, 5);
    EXPECT_EQ(one->highlightRects, QList<QRectF>{QRectF(0, 0, 1, 1)});
    EXPECT_EQ(one->effectiveHighlightRects(), map.rectangles({120, 60}, {120, 60}));
    const std::optional<Annotation> two = map.annotation({120, 60}, {120, 90}, Ink{0, 1, 0, 1});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->effectiveHighlightRects(), map.rectangles({120, 60}, {120, 90}));
}
