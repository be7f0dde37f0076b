/*
 * Checks the crop arithmetic on plain rectangles, without a document or a window. Results come
 * back in whole pixels inside the given bounds, and nullopt stands for input that yields no usable
 * crop, such as a NaN coordinate or a ratio that is not positive. Dragging and resizing run
 * through tables, so a new case is one more row.
 */
#include "editor/document/CropHandle.h"
#include "editor/document/EditorCropGeometry.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
namespace Crop = vesk::EditorCropGeometry;

namespace {

const QRectF square100(0, 0, 100, 100);
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(CropGeometry, Bounded)
{
    // Edges are rounded, not the size: right 14.6 becomes 15, top 10.5 becomes 11 and bottom 30.5
    // becomes 31, while the left edge is cut to 0.
    EXPECT_EQ(Crop::bounded(QRectF(-5.4, 10.5, 20, 20), square100), QRectF(0, 11, 15, 20));
    EXPECT_EQ(Crop::bounded(QRectF(200, 200, 10, 10), square100), std::nullopt) << "wholly outside";
    EXPECT_EQ(Crop::bounded(QRectF(10.2, 10, 0.2, 5), square100), std::nullopt) << "narrower than half a pixel";
    EXPECT_EQ(Crop::bounded(QRectF(notANumber, 0, 5, 5), square100), std::nullopt);
}

TEST(CropGeometry, Dragged)
{
    struct Case {
        QPointF anchor;
        QPointF point;
        std::optional<double> ratio;
        std::optional<QRectF> expected;
    };
    // In the first row the pointer moves 40 across and 10 down, and the longer move sets the
    // square's side. In the sixth the room is 30 across and 80 down, so 30 wins.
    const Case cases[] = {
        {{10, 10}, {50, 20}, 1.0, QRectF(10, 10, 40, 40)},
        {{10, 10}, {50, 20}, std::nullopt, QRectF(10, 10, 40, 10)},
        {{10, 10}, {0, 30}, std::nullopt, QRectF(0, 10, 10, 20)},
        {{100, 50}, {120, 60}, std::nullopt, std::nullopt},      // no room to the right
        {{10, 10}, {10.5, 10.9}, std::nullopt, std::nullopt},    // less than a pixel on both axes
        {{70, 20}, {500, 500}, 1.0, QRectF(70, 20, 30, 30)},     // the narrower room bounds the square
        {{10, 10}, {50, 20}, 0.0, std::nullopt},                 // bad ratio
        {{10, 10}, {notANumber, 20}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crop::dragged(c.anchor, c.point, square100, c.ratio), c.expected) << c.anchor.x() << "," << c.anchor.y() << " -> " << c.point.x();
    }
}

TEST(CropGeometry, Resized)
{
    const QRectF r(20, 20, 40, 30);
    struct Case {
        QRectF rect;
        CropHandle handle;
        QPointF point;
        std::optional<double> ratio;
        std::optional<QRectF> expected;
    };
    // The edges opposite the handle stay put: for r those are right 60 and bottom 50, so topLeft
    // at (10, 5) gives 50 × 45. In the ratio row the width grows evenly about x = 85, and the 15
    // pixels left to the right edge allow 30.
    const Case cases[] = {
        {r, CropHandle::right, {0, 30}, std::nullopt, QRectF(20, 20, 1, 30)},           // past the left edge: one pixel wide
        {r, CropHandle::bottomRight, {0, 0}, std::nullopt, QRectF(20, 20, 1, 1)},       // past the opposite corner
        {r, CropHandle::topLeft, {10, 5}, std::nullopt, QRectF(10, 5, 50, 45)},
        {r, CropHandle::top, {0, 10}, std::nullopt, QRectF(20, 10, 40, 40)},
        {r, CropHandle::left, {5, 0}, std::nullopt, QRectF(5, 20, 55, 30)},
        {QRectF(80, 10, 10, 10), CropHandle::bottom, {85, 60}, 1.0, QRectF(70, 10, 30, 30)}, // grows only as far as the width can
        {r, CropHandle::right, {notANumber, 0}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Crop::resized(c.rect, c.handle, c.point, square100, c.ratio), c.expected) << int(c.handle);
    }
}

TEST(CropGeometry, Fitted)
{
    EXPECT_EQ(Crop::fitted(QRectF(0, 0, 1000, 500), QRectF(0, 0, 1000, 500), 1.0), QRectF(250, 0, 500, 500));
    // 500 × 16 / 9 is 888.9, rounded to 889, and (1001 - 889) / 2 = 56 centres it.
    EXPECT_EQ(Crop::fitted(QRectF(0, 0, 1001, 500), QRectF(0, 0, 1001, 500), 16.0 / 9.0), QRectF(56, 0, 889, 500));
    EXPECT_EQ(Crop::fitted(QRectF(0, 0, 1000, 500), QRectF(0, 0, 1000, 500), std::nullopt), QRectF(0, 0, 1000, 500));
    EXPECT_EQ(Crop::fitted(QRectF(0, 0, 1000, 500), QRectF(0, 0, 1000, 500), -1.0), std::nullopt);
}

TEST(CropGeometry, HandlesSitClockwiseOnTheFrame)
{
    const QRectF r(10, 20, 100, 50);
    QList<QPointF> points;
    // The order of allCases is checked too: it starts at the top left, and corners alternate with
    // edge middles, such as x = 10 + 100 / 2 = 60.
    for (CropHandle handle : CropHandles::allCases()) points.append(CropHandles::point(handle, r));
    EXPECT_EQ(points, (QList<QPointF>{{10, 20}, {60, 20}, {110, 20}, {110, 45}, {110, 70}, {60, 70}, {10, 70}, {10, 45}}));
}
