// The logo's three variants and the test canvas, checked by their pixels.
#include "app/Fixture.h"
#include "ui/Brand.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

bool near(QColor actual, QColor expected, int tolerance = 3)
{
    return qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

// Pixel of the upward layout: (a, b) as fractions of the side, b from the bottom.
QColor at(const QImage& image, double a, double b)
{
    return image.pixelColor(qRound(a * image.width()), qRound((1 - b) * image.height()) - 1);
}

} // namespace

TEST(Brand, ApplicationIconHasItsTileAndMintMark)
{
    const auto icon = Brand::image(512, true, false);
    EXPECT_EQ(icon.size(), QSize(512, 512));
    EXPECT_EQ(icon.text(QStringLiteral("template")), QStringLiteral("false"));
    // Outside the tile the icon is transparent.
    EXPECT_EQ(icon.pixelColor(10, 10).alpha(), 0);
    EXPECT_EQ(icon.pixelColor(500, 256).alpha(), 0);
    // The tile is dark; its gradient runs from the lighter teal at the top to the ink at the bottom.
    const auto top = icon.pixelColor(256, 40);
    const auto bottom = icon.pixelColor(256, 472);
    EXPECT_EQ(top.alpha(), 255);
    EXPECT_GT(top.green(), bottom.green());
    EXPECT_TRUE(near(bottom, Brand::ink(), 6));
    // The letter's lowest point sits at (0.5, 0.29) of the mark box, inset by 0.12 of the side.
    const double margin = 0.12;
    const double markWidth = 1 - 2 * margin;
    EXPECT_TRUE(near(at(icon, margin + 0.5 * markWidth, margin + 0.31 * markWidth), Brand::mint()));
    // The upper-left bracket corner.
    EXPECT_TRUE(near(at(icon, margin + 0.13 * markWidth, margin + 0.87 * markWidth), Brand::mint()));
}

TEST(Brand, PlainMarkAndTemplateImage)
{
    const auto mark = Brand::image(100, false, false);
    EXPECT_EQ(mark.pixelColor(50, 50).alpha(), 0);
    EXPECT_EQ(mark.pixelColor(99, 0).alpha(), 0);
    EXPECT_TRUE(near(at(mark, 0.5, 0.31), Brand::mint()));

    const auto status = Brand::image(19, false, true, 2);
    EXPECT_EQ(status.size(), QSize(38, 38));
    EXPECT_EQ(status.devicePixelRatio(), 2);
    EXPECT_EQ(status.text(QStringLiteral("template")), QStringLiteral("true"));
    const auto stroke = at(status, 0.5, 0.31);
    EXPECT_GT(stroke.alpha(), 200);
    EXPECT_TRUE(near(stroke, Qt::black));

    // A template application icon keeps its tile colours while the mark turns black.
    const auto both = Brand::image(200, true, true);
    EXPECT_TRUE(near(at(both, 0.5, 0.12 + 0.31 * 0.76), Qt::black));
    EXPECT_TRUE(near(both.pixelColor(100, 180), Brand::ink(), 8));
}

TEST(Fixture, DrawsTheTestCanvas)
{
    const auto canvas = Fixture::make();
    EXPECT_EQ(canvas.size(), QSize(1200, 760));
    EXPECT_TRUE(near(canvas.pixelColor(5, 5), QColor::fromRgbF(0.96f, 0.97f, 0.98f)));
    EXPECT_TRUE(near(canvas.pixelColor(1000, 600), Brand::ink()));
    // The mint button spans 138...418 across and 441...505 down; its right end has no text.
    EXPECT_TRUE(near(canvas.pixelColor(410, 470), Brand::mint()));
    // The rounded ink card leaves its corner to the background.
    EXPECT_TRUE(near(canvas.pixelColor(81, 81), QColor::fromRgbF(0.96f, 0.97f, 0.98f), 12));

    // The headline is white, on the line whose box sits 445 above the bottom edge.
    int white = 0;
    for (int y = 760 - 445 - 60; y < 760 - 445; ++y) {
        for (int x = 135; x < 700; ++x) white += near(canvas.pixelColor(x, y), Qt::white, 10) ? 1 : 0;
    }
    EXPECT_GT(white, 500);
    // Nothing white above it, between the logo row and the headline, right of the logo.
    int stray = 0;
    for (int y = 760 - 520; y < 760 - 445 - 70; ++y) {
        for (int x = 300; x < 700; ++x) stray += near(canvas.pixelColor(x, y), Qt::white, 10) ? 1 : 0;
    }
    EXPECT_EQ(stray, 0);
}
