// Tiles, recogniser boxes, ink tightening and the merge of overlapping tiles.
#include "editor/tools/HighlightDetectionGeometry.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;
namespace geometry = vesk::HighlightDetectionGeometry;

namespace {

// Dark text on a plain white strip: the glyphs fill only part of the line box around them.
QImage textStrip()
{
    // A QImage built from a size starts with undefined pixels, so the fill has to come before any
    // drawing.
    QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    // Size in pixels rather than points, so the text height does not depend on the screen's
    // resolution.
    font.setPixelSize(24);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(40, 10, 320, 40), Qt::AlignCenter, QStringLiteral("Snap to these words"));
    return image;
}

// `words` use the same image coordinates as `rect`; they are not relative to the line.
HighlightLine lineAt(QRectF rect, QList<QRectF> words, bool rightToLeft = false)
{
    return HighlightLine{rect, words, rightToLeft};
}

} // namespace

TEST(HighlightDetectionGeometry, TilesCoverTheImageWithOverlap)
{
    // A tile spans at most 3072 pixels and the next starts 2816 further on, so neighbours share
    // 256. At 3072 wide a second tile starts at 2816, while at exactly 2816 there is nothing left
    // for one. Fractions are dropped (50.7 gives 50), and an empty image or a side over 32000
    // gives no tiles.
    const struct {
        QSizeF size;
        QList<QRectF> tiles;
    } cases[] = {
        {{3072, 3072}, {{0, 0, 3072, 3072}, {2816, 0, 256, 3072}, {0, 2816, 3072, 256}, {2816, 2816, 256, 256}}},
        {{2816, 100}, {{0, 0, 2816, 100}}},
        {{3000, 50.7}, {{0, 0, 3000, 50}, {2816, 0, 184, 50}}},
        {{0, 100}, {}},
        {{32001, 10}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(geometry::tiles(c.size), c.tiles) << c.size.width() << " × " << c.size.height();
    // Starts run from 0 to 11 × 2816 = 30976, which is 12 tiles. Below, 2000 fits one column and
    // 20000 needs starts up to 7 × 2816 = 19712, which is 8.
    EXPECT_EQ(geometry::tiles({32000, 10}).size(), 12);
    EXPECT_EQ(geometry::tiles({2000, 20000}).size(), 8);
}

TEST(HighlightDetectionGeometry, NormalizedBoxesFlipIntoTheirTile)
{
    const QRectF tile(100, 200, 400, 400);
    EXPECT_EQ(geometry::imageRect({0, 0, 1, 1}, tile), tile);
    // The top quarter of the left half: the recogniser counts from the bottom.
    EXPECT_EQ(geometry::imageRect({0, 0.75, 0.5, 0.25}, tile), QRectF(100, 200, 200, 100));
    // The right edge may pass 1 by a rounding error: 1.0000005 is accepted, 1.00002 is not. A
    // negative origin or an empty box gives no rectangle at all.
    EXPECT_TRUE(geometry::imageRect({0.5, 0, 0.5000005, 1}, tile));
    EXPECT_FALSE(geometry::imageRect({0.5, 0, 0.50002, 1}, tile));
    EXPECT_FALSE(geometry::imageRect({-0.1, 0, 0.5, 1}, tile));
    EXPECT_FALSE(geometry::imageRect({0.2, 0.2, 0, 0.5}, tile));
}

TEST(HighlightDetectionGeometry, LineBoxesTightenToInkOnPlainBackgroundsOnly)
{
    const QImage strip = textStrip();
    const QRectF loose(30, 8, 340, 44);
    // A box that cannot be tightened comes back unchanged, so both sides must be strictly smaller
    // here to show that ink was found. No exact size is expected, as that would depend on the
    // installed font.
    const QRectF tight = geometry::refined(loose, strip);
    EXPECT_LT(tight.width(), loose.width());
    EXPECT_LT(tight.height(), loose.height());
    EXPECT_TRUE(loose.contains(tight));

    // No colour holds three quarters of the border: unchanged.
    QImage noise(400, 60, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 13) % 256, (y * 29) % 256));
    }
    EXPECT_EQ(geometry::refined(loose, noise), loose);

    // A transparent edge: unchanged.
    QImage clear = strip;
    // Filling detaches this copy; `strip` keeps its text.
    clear.fill(Qt::transparent);
    EXPECT_EQ(geometry::refined(loose, clear), loose);

    // Ink narrower than 0.6 of the line box is not trusted.
    QImage faint(400, 60, QImage::Format_ARGB32_Premultiplied);
    faint.fill(Qt::white);
    // The ink is 60 wide in a box of 340, about 0.18 of it.
    QPainter(&faint).fillRect(QRect(40, 20, 60, 20), Qt::black);
    EXPECT_EQ(geometry::refined(loose, faint), loose);
}

TEST(HighlightDetectionGeometry, MergeJoinsCopiesFromOverlappingTiles)
{
    const QRectF bounds(0, 0, 4000, 4000);
    // One line read by two tiles, its middle word twice.
    const QList<HighlightLine> copies{
        lineAt({2700, 100, 300, 20}, {{2700, 100, 80, 20}, {2800, 100, 90, 20}}),
        lineAt({2800, 101, 300, 20}, {{2801, 101, 90, 20}, {2950, 101, 150, 20}}),
    };
    // The middle word is at 2800 to 2890 in one copy and at 2801 to 2891 in the other. They join
    // into one word 91 wide, and the one-pixel vertical shift makes it 21 high. The line box grows
    // the same way, from 2700 to 3100.
    const QList<HighlightLine> one = geometry::merged(copies, bounds);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].rect, QRectF(2700, 100, 400, 21));
    EXPECT_EQ(one[0].words.size(), 3);
    EXPECT_EQ(one[0].words[1], QRectF(2800, 100, 91, 21));

    const struct {
        const char* what;
        QList<HighlightLine> lines;
        qsizetype count;
    } cases[] = {
        {"directions differ", {lineAt({0, 0, 100, 20}, {{0, 0, 100, 20}}), lineAt({50, 0, 100, 20}, {{50, 0, 100, 20}}, true)}, 2},
        {"close centres overlap", {lineAt({0, 0, 100, 6}, {{0, 0, 100, 6}}), lineAt({50, 3, 100, 6}, {{50, 3, 100, 6}})}, 1},
        {"two columns", {lineAt({0, 0, 100, 20}, {{0, 0, 100, 20}}), lineAt({100, 0, 100, 20}, {{100, 0, 100, 20}})}, 2},
        {"outside the image", {lineAt({4100, 0, 100, 20}, {{4100, 0, 100, 20}})}, 0},
        {"no word inside", {lineAt({0, 0, 100, 20}, {{200, 0, 100, 20}})}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(geometry::merged(c.lines, bounds).size(), c.count) << c.what;

    // Top to bottom, then left to right.
    const QList<HighlightLine> ordered = geometry::merged(
        {lineAt({500, 40, 100, 20}, {{500, 40, 100, 20}}), lineAt({300, 0, 100, 20}, {{300, 0, 100, 20}}),
         lineAt({0, 0, 100, 20}, {{0, 0, 100, 20}})},
        bounds);
    // The lowest line was passed first, so input order alone would fail. The size is asserted
    // before indexing, since an index past the end of a QList is an error.
    ASSERT_EQ(ordered.size(), 3);
    EXPECT_EQ(ordered[0].rect.left(), 0);
    EXPECT_EQ(ordered[1].rect.left(), 300);
    EXPECT_EQ(ordered[2].rect.left(), 500);
}
