#include "RenderFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using namespace vesk::testing;

namespace {

// A white image with a black stripe two pixels wide at x = 20...22.
QImage striped()
{
    QImage image = solidImage(200, 120);
    QPainter(&image).fillRect(QRect(20, 0, 2, 120), Qt::black);
    return image;
}

Annotation callout(QRectF lens, std::optional<QPointF> source, std::optional<double> zoom = std::nullopt)
{
    Annotation a = mark(EditTool::magnify, lens.topLeft(), lens.bottomRight(), 2);
    a.ink = Ink{0, 0, 1, 1};
    a.magnifierSource = source;
    a.magnification = zoom;
    return a;
}

int blackRun(const QImage& image, int y, int from, int to)
{
    int run = 0;
    for (int x = from; x < to; ++x) run += at(image, x, y) == QColor(Qt::black);
    return run;
}

} // namespace

TEST(MagnifiedCallout, ZoomIsClampedAndEnlargesWithoutInterpolation)
{
    struct Case {
        std::optional<double> zoom;
        int stripe;
    };
    const Case cases[] = {{std::nullopt, 4}, {0.5, 3}, {20, 16}, {std::numeric_limits<double>::quiet_NaN(), 4}, {3, 6}};
    for (const Case& c : cases) {
        const QImage image = drawn({callout(QRectF(100, 20, 80, 80), QPointF(21, 60), c.zoom)}, striped());
        EXPECT_EQ(blackRun(image, 60, 110, 170), c.stripe) << c.zoom.value_or(-1);
    }
}

TEST(MagnifiedCallout, CoversInsideTheSampledAreaAreBlackInTheLens)
{
    QImage base = solidImage(200, 120);
    // The cover comes after the callout: the lens still shows it black, and the cover's ink plays no part.
    Annotation cover = mark(EditTool::redact, {15, 55}, {25, 65});
    cover.ink = Ink{0, 1, 0, 1};
    const QImage image = drawn({callout(QRectF(100, 20, 80, 80), QPointF(20, 60)), cover}, base);
    EXPECT_EQ(at(image, 140, 60), QColor(Qt::black));
    EXPECT_EQ(at(image, 120, 60), QColor(Qt::white));
}

TEST(MagnifiedCallout, ALeaderJoinsASourceMoreThanEightPixelsOutside)
{
    // A 200 × 100 lens centred at (150, 60): its edge lies 100 pixels right of the centre.
    const QRectF lens(50, 10, 200, 100);
    const QImage far = drawn({callout(lens, QPointF(270, 60))}, solidImage(300, 120));
    EXPECT_EQ(at(far, 270, 60), QColor(Qt::blue)) << "the dot";
    EXPECT_NE(at(far, 260, 60), QColor(Qt::white)) << "the leader";
    const QImage close = drawn({callout(lens, QPointF(255, 60))}, solidImage(300, 120));
    EXPECT_EQ(at(close, 255, 60), QColor(Qt::white));
    EXPECT_EQ(at(close, 253, 60), QColor(Qt::white));
}

TEST(MagnifiedCallout, SourceNearTheEdgeLeavesTheLensWhiteBeyondTheImage)
{
    QImage base(100, 100, QImage::Format_ARGB32_Premultiplied);
    base.fill(Qt::green);
    // Source at the right edge: the right half of the lens samples outside the image.
    const QImage image = drawn({callout(QRectF(10, 10, 60, 60), QPointF(99.5, 50))}, base);
    EXPECT_EQ(at(image, 30, 40), QColor(Qt::green));
    EXPECT_EQ(at(image, 55, 40), QColor(Qt::white));
}

TEST(MagnifiedCallout, UnusableGeometryDrawsNothing)
{
    const QImage base = noise(60, 60);
    const double infinity = std::numeric_limits<double>::infinity();
    for (const Annotation& a : {callout(QRectF(10, 10, 0.5, 30), QPointF(5, 5)), callout(QRectF(10, 10, 30, 30), QPointF(infinity, 5))}) {
        EXPECT_EQ(drawn({a}, base), base);
    }
}

TEST(MagnifiedCallout, TakesItsPixelsAtTheBitmapsResolution)
{
    // A bitmap twice the image size holding a checker of single bitmap pixels: the lens copies that detail,
    // so each enlarged block is zoom bitmap pixels wide (sampling at image resolution would give 2 × zoom).
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 80; ++x) image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    {
        QPainter painter(&image);
        painter.scale(2, 2);
        AnnotationRenderer::drawAnnotations({callout(QRectF(20, 0, 20, 20), QPointF(10, 30), 4)}, painter, 40, 40, {});
    }
    // Along a row inside the lens the colour changes every 4 bitmap pixels (zoom 4 on the 2× bitmap).
    int changes = 0;
    for (int x = 54; x < 66; ++x) changes += at(image, x, 20) != at(image, x + 1, 20);
    EXPECT_EQ(changes, 3);
}
