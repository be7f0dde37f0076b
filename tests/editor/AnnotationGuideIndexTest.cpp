/*
 * Checks how guide lines are gathered from an image and its marks, and how a moved rectangle or a
 * single point snaps to them. An index is built from the image rectangle and the boxes of the
 * marks, whose edges and centres become sorted guides. The queries moving and point then return a
 * shifted point with the guides it landed on, while matching returns guides alone.
 */
#include "EditorFixtures.h"

#include "editor/document/AnnotationGuideIndex.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vesk;
using namespace vesk::testing;

using Axis = AnnotationGuideIndex::Axis;
using Guide = AnnotationGuideIndex::Guide;

namespace {

const QRectF image(0, 0, 1000, 800);

QList<double> positions(const QList<Guide>& guides)
{
    QList<double> list;
    for (const Guide& g : guides) list.append(g.position);
    return list;
}

} // namespace

TEST(AnnotationGuideIndex, HoldsTheImageEdgesAndCentresAndMergesEqualPositions)
{
    const AnnotationGuideIndex empty(image, QList<QRectF>{});
    EXPECT_EQ(empty.vertical(), (QList<Guide>{{Axis::x, 0, 0, 800}, {Axis::x, 500, 0, 800}, {Axis::x, 1000, 0, 800}}));
    EXPECT_EQ(empty.horizontal(), (QList<Guide>{{Axis::y, 0, 0, 1000}, {Axis::y, 400, 0, 1000}, {Axis::y, 800, 0, 1000}}));

    // A box gives its left, centre and right as vertical guides, so the first yields 500, 550 and
    // 600, and the one of zero width yields 300 once. The negative width and the NaN add nothing.
    const AnnotationGuideIndex index(image, {QRectF(500, 900, 100, 50), QRectF(300, 10, 0, 20), QRectF(0, 0, -1, 5),
                                             QRectF(std::nan(""), 0, 1, 1)});
    EXPECT_EQ(positions(index.vertical()), (QList<double>{0, 300, 500, 550, 600, 1000}));
    EXPECT_EQ(index.vertical()[2], (Guide{Axis::x, 500, 0, 950})) << "widened to the mark below the image";
    EXPECT_EQ(positions(index.horizontal()), (QList<double>{0, 10, 20, 30, 400, 800, 900, 925, 950}));
}

TEST(AnnotationGuideIndex, LeavesOutTheMovedMarkAndMarksWithBadEnds)
{
    Annotation moved = mark(EditTool::rectangle, {100, 100}, {200, 150});
    Annotation other = mark(EditTool::rectangle, {300, 300}, {310, 310});
    Annotation broken = mark(EditTool::rectangle, {std::nan(""), 0}, {10, 10});
    const AnnotationGuideIndex index(image, {moved, other, broken}, moved.id);
    EXPECT_EQ(positions(index.vertical()), (QList<double>{0, 300, 305, 310, 500, 1000}));
    // The mark's own edges at 100 are 1 away and would pull the rectangle back to where it
    // started, which is why its id is passed to the constructor.
    const auto result = index.moving(QRectF(101, 101, 100, 50), 1);
    EXPECT_EQ(result.point, QPointF(101, 101)) << "never snaps to its own edges";
    EXPECT_TRUE(result.guides.isEmpty());
}

TEST(AnnotationGuideIndex, MovingSnapsEachAxisByTheNearestCandidate)
{
    const AnnotationGuideIndex index(image, {QRectF(240, 600, 0, 10), QRectF(260, 600, 0, 10)});
    // Centre 502 (2 from 500), left 452: the centre snaps. Vertically nothing is near.
    auto result = index.moving(QRectF(452, 200, 100, 50), 1);
    EXPECT_EQ(result.point, QPointF(450, 200));
    ASSERT_EQ(result.guides.size(), 1);
    EXPECT_EQ(result.guides[0], (Guide{Axis::x, 500, 0, 800}));

    // A centre and a left edge both 2 away: the centre wins; widened to the moved rectangle.
    result = index.moving(QRectF(242, 398 - 60, 40, 120), 1);
    // Left 242 and centre 262 both ask for a shift of −2. Vertically the centre at 398 alone is
    // near a guide, so y goes from 338 to 340.
    EXPECT_EQ(result.point, QPointF(240, 340));
    ASSERT_EQ(result.guides.size(), 2);
    EXPECT_EQ(result.guides[1], (Guide{Axis::y, 400, 0, 1000}));

    // The reach in image pixels is 6 divided by the scale; 247 is 7 from 240, too far at scale 2.
    EXPECT_EQ(index.moving(QRectF(247, 100, 0, 0), 2).point, QPointF(247, 100)) << "3 pixels at scale 2";
    EXPECT_EQ(index.moving(QRectF(250, 100, 0, 0), 0.5).point, QPointF(240, 100)) << "12 pixels at scale 0.5; the lower wins a tie";
    EXPECT_EQ(index.moving(QRectF(251, 100, 0, 0), 0.5).point, QPointF(260, 100));
    for (double scale : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_TRUE(index.moving(QRectF(241, 1, 5, 5), scale).guides.isEmpty());
    }
    EXPECT_EQ(index.moving(QRectF(241, 1, -5, 5), 1).point, QPointF(241, 1));
}

TEST(AnnotationGuideIndex, PointQueries)
{
    const AnnotationGuideIndex index(image, {QRectF(240, 600, 0, 10), QRectF(260, 600, 0, 10)});
    // The reach is 6 / 0.6 = 10, and 240 and 260 are both exactly 10 away, so the limit itself
    // still snaps.
    auto result = index.point({250, 398}, 0.6, std::nullopt, {Axis::x});
    EXPECT_NEAR(result.point.x(), 240, 1e-9) << "equally far: the smaller position";
    EXPECT_EQ(result.point.y(), 398) << "y may not snap";
    ASSERT_EQ(result.guides.size(), 1);
    EXPECT_EQ(result.guides[0], (Guide{Axis::x, 240, 398, 610}));

    const AnnotationGuideIndex square(QRectF(0, 0, 200, 200), QList<QRectF>{});
    // Moving x from 99 to 100 stretches the line from the anchor by 100 / 99, so y becomes about
    // 50.505.
    result = square.point({99, 50}, 1, QPointF(0, 0), {Axis::x, Axis::y});
    EXPECT_EQ(result.point.x(), 100);
    EXPECT_NEAR(result.point.y(), 50.0 * 100 / 99, 1e-12) << "stays on the line from the anchor";

    const AnnotationGuideIndex behind(image, {QRectF(8, 300, 0, 10)});
    // Guide 8 is within reach of 12, but the line from anchor x 10 would have to run backwards to
    // meet it.
    result = behind.point({12, 50}, 1, QPointF(10, 10), {Axis::x});
    EXPECT_EQ(result.point, QPointF(12, 50)) << "a guide behind the anchor is ignored";
    EXPECT_TRUE(result.guides.isEmpty());

    EXPECT_EQ(index.point({std::nan(""), 1}, 1, std::nullopt, {Axis::x}).guides.size(), 0);
    EXPECT_EQ(index.matching({500, 1}, QRectF(500, -20, 0, 0), {Axis::y, Axis::x}),
              (QList<Guide>{{Axis::x, 500, -20, 800}}));
}
