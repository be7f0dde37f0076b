#include "QtPrinters.h"
#include "capture/CaptureMagnifier.h"
#include "ui/Brand.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;

TEST(CaptureMagnifier, LayoutSamplesAroundThePointerAndSlidesAtTheEdges)
{
    const QRectF bounds(0, 0, 1440, 900);
    const QSize still(2880, 1800);

    const auto topLeft = CaptureMagnifier::layout(still, {0, 0}, bounds);
    ASSERT_TRUE(topLeft);
    EXPECT_EQ(topLeft->pixel, QPoint(0, 0));
    EXPECT_EQ(topLeft->sample, QRect(0, 0, 15, 15));
    EXPECT_EQ(topLeft->panel, QRectF(24, 24, 142, 165));
    EXPECT_EQ(topLeft->imageArea, QRectF(32, 32, 126, 126));
    EXPECT_EQ(topLeft->cell, QRectF(32, 32, 126.0 / 15, 126.0 / 15));
    EXPECT_EQ(topLeft->label, QStringLiteral("0, 0 px"));
    EXPECT_EQ(topLeft->labelOrigin, QPointF(33, 167));

    // The bottom-right pixel: the sample slides inside and the panel flips above-left of the pointer.
    const QPointF corner(1439.75, 899.75);
    const auto bottomRight = CaptureMagnifier::layout(still, corner, bounds);
    ASSERT_TRUE(bottomRight);
    EXPECT_EQ(bottomRight->pixel, QPoint(2879, 1799));
    EXPECT_EQ(bottomRight->sample, QRect(2865, 1785, 15, 15));
    EXPECT_EQ(bottomRight->panel, QRectF(corner.x() - 166, corner.y() - 189, 142, 165));
    const QRectF& area = bottomRight->imageArea;
    EXPECT_DOUBLE_EQ(bottomRight->cell.right(), area.right());
    EXPECT_DOUBLE_EQ(bottomRight->cell.bottom(), area.bottom());
    EXPECT_EQ(bottomRight->label, QStringLiteral("2879, 1799 px"));

    // A pointer outside the bounds clamps to the nearest edge pixel.
    const auto outside = CaptureMagnifier::layout(still, {-500, 5000}, bounds);
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->pixel, QPoint(0, 1799));
    EXPECT_EQ(outside->panel.topLeft(), QPointF(8, 5000 - 189));
}

TEST(CaptureMagnifier, LoupeStaysClearOfTheControls)
{
    // The all-in-one controls at the foot of a 1366 × 768 display.
    const QRectF bounds(0, 0, 1366, 768);
    const QRectF controls(338, 554, 690, 190);
    const QSize still(1366, 768);
    struct Case {
        QPointF pointer;
        QPointF panel;
    };
    for (const Case& c : {Case{{300, 600}, {134, 411}}, // above-right would cover the controls: above-left
                          Case{{1060, 300}, {1084, 324}}, // clear of them anyway: below-right as always
                          Case{{300, 400}, {324, 211}}}) { // below-right would reach them: above-right
        const auto l = CaptureMagnifier::layout(still, c.pointer, bounds, controls);
        ASSERT_TRUE(l);
        EXPECT_EQ(l->panel.topLeft(), c.panel) << c.pointer.x() << ", " << c.pointer.y();
        EXPECT_FALSE(l->panel.intersects(controls));
        EXPECT_TRUE(l->panel.contains(QRectF(l->labelOrigin, QSizeF(100, 14))));
    }
    // No corner is clear on a display too small: the usual corner.
    const auto cramped = CaptureMagnifier::layout(still, {150, 150}, {0, 0, 300, 300}, {0, 0, 300, 300});
    ASSERT_TRUE(cramped);
    EXPECT_EQ(cramped->panel.topLeft(), QPointF(8, 8));
}

TEST(CaptureMagnifier, TinyStillIsStretchedWhole)
{
    const auto l = CaptureMagnifier::layout({10, 4}, {50, 50}, {0, 0, 100, 100});
    ASSERT_TRUE(l);
    EXPECT_EQ(l->sample, QRect(0, 0, 10, 4));
    EXPECT_EQ(l->pixel, QPoint(5, 2));
    EXPECT_DOUBLE_EQ(l->cell.width(), 12.6);
    EXPECT_DOUBLE_EQ(l->cell.height(), 31.5);
}

TEST(CaptureMagnifier, UnusableInputsGiveNoLayout)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(CaptureMagnifier::layout({100, 100}, {nan, 1}, {0, 0, 10, 10}));
    EXPECT_FALSE(CaptureMagnifier::layout({100, 100}, {1, std::numeric_limits<double>::infinity()}, {0, 0, 10, 10}));
    EXPECT_FALSE(CaptureMagnifier::layout({0, 100}, {1, 1}, {0, 0, 10, 10}));
    EXPECT_FALSE(CaptureMagnifier::layout({100, 100}, {1, 1}, {0, 0, 0, 10}));
}

TEST(CaptureMagnifier, DrawsTheSampleUnsmoothedWithTheOutlinedCell)
{
    QImage still(300, 200, QImage::Format_RGB32);
    still.fill(Qt::black);
    still.setPixel(299, 199, qRgb(255, 0, 0));
    QImage canvas(300, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        CaptureMagnifier::draw(painter, still, {299.5, 199.5}, QRectF(canvas.rect()));
    }
    const auto l = CaptureMagnifier::layout(still.size(), {299.5, 199.5}, QRectF(canvas.rect()));
    ASSERT_TRUE(l);
    // The red pixel fills the last cell; its neighbour cell stays pure black (no smoothing).
    EXPECT_EQ(canvas.pixel(l->cell.center().toPoint()), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel((l->cell.center() - QPointF(l->cell.width(), 0)).toPoint()), qRgb(0, 0, 0));
    // The mint outline runs along the cell's top edge, inside the black halo.
    EXPECT_EQ(canvas.pixel(l->cell.center().toPoint().x(), int(l->cell.top())), Brand::mint().rgb());
    // Nothing is drawn for an empty still.
    QImage untouched = canvas;
    {
        QPainter painter(&untouched);
        CaptureMagnifier::draw(painter, QImage(), {10, 10}, QRectF(canvas.rect()));
    }
    EXPECT_EQ(untouched, canvas);
}
