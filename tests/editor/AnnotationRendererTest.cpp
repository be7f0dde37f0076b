/*
 * Checks the pixels that marks leave on a bitmap. A test builds its marks, has drawn paint them
 * over a plain, transparent or noisy base, and then reads single pixels or compares whole images.
 * Some blended colours are compared with near, which leaves room for rounding. Strokes and fills
 * without an ink of their own are expected in red.
 */
#include "RenderFixtures.h"

#include "editor/document/AnnotationTextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;
using namespace vesk::testing;

TEST(AnnotationRenderer, ToolsThatMakeNoMarkLeaveTheBitmapAlone)
{
    const QImage base = noise(40, 30);
    for (const EditTool tool : {EditTool::select, EditTool::erase, EditTool::smartSelect, EditTool::crop, EditTool::color}) {
        // QImage equality takes the pixel format into account, so the base is converted before it
        // is compared.
        EXPECT_EQ(drawn({mark(tool, {2, 2}, {30, 20})}, base), base.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << EditTools::rawValue(tool).toStdString();
    }
}

TEST(AnnotationRenderer, ACoverStaysOpaqueBlackUnderLaterMarks)
{
    QImage clear(60, 60, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    Annotation cover = mark(EditTool::redact, {10, 10}, {40, 40});
    // The cover's own ink, green at alpha 0.2, must have no effect, since a translucent cover
    // would show what lies beneath it.
    cover.ink = Ink{0, 1, 0, 0.2};
    Annotation arrow = mark(EditTool::arrow, {0, 25}, {59, 25}, 8);
    arrow.arrowStyle = ArrowStyle::solid;
    Annotation overText = mark(EditTool::rectangle, {12, 12}, {38, 38});
    overText.filled = true;
    // The arrow and the filled rectangle follow the cover in the list and both cross (25, 25), so
    // painting in plain list order would turn that pixel red.
    const QImage image = drawn({cover, arrow, overText}, clear);
    EXPECT_EQ(at(image, 25, 25), QColor(Qt::black));
    EXPECT_EQ(at(image, 11, 39), QColor(Qt::black)) << "a transparent bitmap gets an opaque cover";
    EXPECT_EQ(at(image, 5, 25).red(), 255) << "the arrow is drawn outside the cover";
}

TEST(AnnotationRenderer, HighlighterMultipliesAtFixedAlphaWithoutDoublingOverlaps)
{
    QImage grey(40, 20, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(128, 128, 128));
    Annotation marker = mark(EditTool::highlight, {0, 0}, {40, 20});
    marker.ink = Ink{1, 0, 0, 0.5};
    // The rectangles are fractions of the mark's box: over its width of 40 they cover 0 to 24 and
    // 16 to 40, so x 5 lies in one and x 20 in both.
    marker.highlightRects = QList<QRectF>{QRectF(0, 0, 0.6, 1), QRectF(0.4, 0, 0.6, 1)};
    const QImage image = drawn({marker}, grey);
    // multiply over an opaque grey g: red stays g, the others become g × (1 − 0.32)
    EXPECT_TRUE(near(at(image, 5, 10), QColor(128, 87, 87))) << at(image, 5, 10).name().toStdString();
    EXPECT_EQ(at(image, 20, 10), at(image, 5, 10)) << "the overlap of two rectangles is filled once";
}

TEST(AnnotationRenderer, PixelationMakesOneBlockPerEighteenPixels)
{
    struct Case {
        QRectF area;
        QRect inside;
        qsizetype blocks;
    };
    // A side shorter than 18 still gets one block, and a small remainder adds none: 40 gives two
    // rows and 55 gives three. The last area is cut to 36 × 36 before its blocks are laid out, so
    // it has two columns and not the three that 56 would give.
    const Case cases[] = {
        {QRectF(10, 10, 36, 18), QRect(10, 10, 36, 18), 2},
        {QRectF(10, 10, 17, 40), QRect(10, 10, 17, 40), 2}, // one column of two
        {QRectF(10, 10, 55, 55), QRect(10, 10, 55, 55), 9},
        {QRectF(-20, 0, 56, 36), QRect(0, 0, 36, 36), 4}, // cut at the image edge
    };
    const QImage base = noise(80, 80);
    for (const Case& c : cases) {
        const QImage image = drawn({mark(EditTool::pixelate, c.area.topLeft(), c.area.bottomRight())}, base);
        EXPECT_EQ(distinctColours(image, c.inside), c.blocks) << c.area.width() << "x" << c.area.height();
        EXPECT_EQ(at(image, 79, 79), at(base, 79, 79));
    }
}

TEST(AnnotationRenderer, EachSpotlightDimsEverythingOutsideItself)
{
    const QImage image = drawn({mark(EditTool::spotlight, {10, 10}, {50, 50}), mark(EditTool::spotlight, {30, 30}, {70, 70})},
                               solidImage(90, 90));
    // A spotlight scales what lies outside it by about 0.45: (20, 20) is outside the second alone
    // and goes from 255 to 115, while (85, 5) is outside both and ends at 52.
    EXPECT_EQ(at(image, 40, 40), QColor(Qt::white)) << "the overlap of both areas";
    EXPECT_TRUE(near(at(image, 20, 20), QColor(115, 115, 115))) << "darkened once";
    EXPECT_TRUE(near(at(image, 85, 5), QColor(52, 52, 52))) << "darkened twice";
}

TEST(AnnotationRenderer, NumberBadgesGrowWithWidthAndShowTheirNumberInWhite)
{
    for (const auto& [width, diameter] : {std::pair{2.0, 36.0}, std::pair{5.0, 45.0}}) {
        Annotation badge = mark(EditTool::number, {50, 50}, {50, 50}, width);
        badge.ink = Ink{0, 0, 1, 1};
        badge.number = 12;
        const QImage image = drawn({badge}, solidImage(100, 100));
        // For diameter 45 the radius is cut to 22; sampling 2 pixels to either side of it keeps
        // clear of the rim.
        const int r = int(diameter / 2);
        EXPECT_EQ(at(image, 50 + r - 2, 50), QColor(Qt::blue)) << diameter;
        EXPECT_EQ(at(image, 50 + r + 2, 50), QColor(Qt::white)) << diameter;
        int whiteInside = 0;
        // The square's corners are about 0.71 r from the centre, still within the badge, so white
        // found here belongs to the label and not to the background.
        for (int y = 50 - r / 2; y < 50 + r / 2; ++y) {
            for (int x = 50 - r / 2; x < 50 + r / 2; ++x) whiteInside += at(image, x, y) == QColor(Qt::white);
        }
        EXPECT_GT(whiteInside, 5) << "the label is drawn inside the badge";
    }
}

TEST(AnnotationRenderer, RulerLabelsTheTruncatedLengthAboveItsMiddle)
{
    struct Case {
        QPointF end;
        QString label;
    };
    for (const Case& c : {Case{{30, 40}, QStringLiteral("50 px")}, Case{{99.9, 0}, QStringLiteral("99 px")}}) {
        const Annotation ruler = mark(EditTool::ruler, {0, 60}, c.end + QPointF(0, 60), 2);
        QImage expected = drawn({mark(EditTool::line, ruler.start, ruler.end, 2)}, solidImage(220, 120));
        {
            // The block ends the painter before the picture is compared.
            QPainter painter(&expected);
            AnnotationTextAttributes attributes;
            attributes.font = AnnotationTextStyle{}.font(24);
            attributes.foreground = Qt::red;
            const QRectF box = ruler.box();
            AnnotationTextLayout(c.label, attributes, 200).draw(painter, QPointF(box.center().x(), box.center().y() - 30));
        }
        EXPECT_EQ(drawn({ruler}, solidImage(220, 120)), expected) << c.label.toStdString();
    }
    // The length overflows to infinity, which cannot be truncated to a whole number; drawing must
    // still return.
    const double far = std::numeric_limits<double>::max();
    EXPECT_NO_FATAL_FAILURE(drawn({mark(EditTool::ruler, {-far, 0}, {far, 0})}, solidImage(10, 10)));
}

TEST(AnnotationRenderer, ImageOpacityIsClampedAndAMissingPictureDrawsNothing)
{
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    Annotation image = mark(EditTool::image, {10, 10}, {30, 30});
    image.overlay = OverlayAsset{QUuid::createUuid(), {}, 4, 4};
    const auto lookup = [&](const OverlayAsset&) { return picture; };
    struct Case {
        std::optional<double> opacity;
        QColor centre;
    };
    // Opacity is clamped to 0 to 1, so 1.7 is opaque and −0.2 invisible, while an absent or NaN
    // value counts as 1. At 0.5, blue over white leaves 127 in red and green.
    const Case cases[] = {
        {1.7, QColor(Qt::blue)},
        {-0.2, QColor(Qt::white)},
        {std::nullopt, QColor(Qt::blue)},
        {std::numeric_limits<double>::quiet_NaN(), QColor(Qt::blue)},
        {0.5, QColor(127, 127, 255)},
    };
    for (const Case& c : cases) {
        image.opacity = c.opacity;
        EXPECT_TRUE(near(at(drawn({image}, solidImage(40, 40), 1, lookup), 20, 20), c.centre)) << c.opacity.value_or(-1);
    }
    EXPECT_EQ(at(drawn({image}, solidImage(40, 40), 1, [](const OverlayAsset&) { return QImage(); }), 20, 20), QColor(Qt::white));
}

TEST(AnnotationRenderer, PenDotsFilledShapesAndCurvedTranslucentArrows)
{
    Annotation dot = mark(EditTool::pen, {0, 0}, {0, 0}, 10);
    // The pen is placed by its points, not by start and end. One point at width 10 gives a dot of
    // radius 5, so 7 pixels to the right is still white.
    dot.points = {QPointF(20, 20)};
    const QImage dotted = drawn({dot}, solidImage(40, 40));
    EXPECT_EQ(at(dotted, 20, 20), QColor(Qt::red));
    EXPECT_EQ(at(dotted, 27, 20), QColor(Qt::white));

    Annotation outlined = mark(EditTool::rectangle, {5, 5}, {35, 35}, 2);
    EXPECT_EQ(at(drawn({outlined}, solidImage(40, 40)), 20, 20), QColor(Qt::white)) << "filled absent is an outline";
    outlined.filled = true;
    EXPECT_EQ(at(drawn({outlined}, solidImage(40, 40)), 20, 20), QColor(Qt::red));

    // A translucent curved arrow is one shape: where shaft and head overlap it is no darker.
    Annotation curved = mark(EditTool::arrow, {5, 50}, {95, 50}, 10);
    curved.arrowStyle = ArrowStyle::solid;
    curved.arrowControl = QPointF(50, 30);
    curved.ink = Ink{0, 0, 0, 0.5};
    const QImage image = drawn({curved}, solidImage(100, 80));
    QSet<QRgb> shades;
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) shades.insert(image.pixel(x, y));
        }
    }
    const auto darkest = *std::min_element(shades.begin(), shades.end(), [](QRgb a, QRgb b) { return qRed(a) < qRed(b); });
    // Black at alpha 0.5 over white gives about 127. Blending shaft and head one after the other
    // would bring their overlap down to about 64.
    EXPECT_GE(qRed(darkest), 126);
}

TEST(AnnotationRenderer, MarksWithUnusableNumbersDrawNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QImage base = noise(40, 30).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (const EditTool tool : EditTools::allCases()) {
        // A pen mark has its geometry in points, so its NaN case is built separately below.
        if (tool == EditTool::pen) continue;
        EXPECT_EQ(drawn({mark(tool, {nan, 2}, {30, 20})}, base), base) << EditTools::rawValue(tool).toStdString();
    }
    for (const double width : {nan, -3.0, std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(drawn({mark(EditTool::rectangle, {2, 2}, {30, 20}, width), mark(EditTool::line, {2, 2}, {30, 20}, width)}, base), base);
    }
    Annotation dot = mark(EditTool::pen, {0, 0}, {0, 0});
    dot.points = {QPointF(nan, 4)};
    EXPECT_EQ(drawn({dot}, base), base);
}
