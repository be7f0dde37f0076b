/*
 * Checks the paths built for arrows and pen strokes, and the hit tests over them.
 * AnnotationStrokes::arrow turns a mark into a shaft with an open or a filled head, and the result
 * answers bounds and contains; pen turns points into a polyline or a smoothed curve, which
 * strokeContains measures against. Other helpers place the bend of an arrow and straighten its
 * direction. Expected values come from simple geometry, except in the last test, which compares
 * hits with strokes painted by Qt.
 */
#include "EditorFixtures.h"

#include "editor/document/AnnotationStrokes.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;
using namespace vesk::testing;

namespace {

Annotation arrowMark(QPointF start, QPointF end, double width, std::optional<ArrowStyle> style)
{
    Annotation a = mark(EditTool::arrow, start, end, width);
    a.arrowStyle = style;
    return a;
}

// The head length of a straight arrow from its first barb: the distance from the tip to a barb end.
double headLength(const AnnotationStrokes::Arrow& arrow, const QPointF& tip)
{
    // A filled head starts at the tip, so its first barb is element 1; an open head runs barb,
    // tip, barb and has it at element 0.
    const QPainterPath& head = arrow.solidHead.isEmpty() ? arrow.openHead : arrow.solidHead;
    const int barb = arrow.solidHead.isEmpty() ? 0 : 1;
    return std::hypot(head.elementAt(barb).x - tip.x(), head.elementAt(barb).y - tip.y());
}

QPointF lastPoint(const QPainterPath& path)
{
    return path.elementAt(path.elementCount() - 1);
}

} // namespace

TEST(AnnotationStrokes, HeadLengthsFollowWidthLengthAndStyle)
{
    struct Case {
        double length, width;
        std::optional<ArrowStyle> style;
        double head;
    };
    // The values fit a head of 3.5 × width, at least 14, capped at 0.7 of the arrow's length, or
    // 0.42 with two heads: length 30 and width 10 give 21 or 12.6 instead of 35. An absent style
    // has no such cap, so it is not the same as open.
    for (const Case& c : {Case{100, 2, ArrowStyle::solid, 14}, Case{100, 10, ArrowStyle::solid, 35}, Case{30, 10, ArrowStyle::solid, 21},
                          Case{30, 10, ArrowStyle::doubleEnded, 12.6}, Case{30, 10, ArrowStyle::open, 21}, Case{30, 10, std::nullopt, 35}}) {
        const auto arrow = AnnotationStrokes::arrow(arrowMark({0, 0}, {c.length, 0}, c.width, c.style));
        EXPECT_NEAR(headLength(arrow, {c.length, 0}), c.head, 1e-9) << c.length << " " << c.width;
    }
}

TEST(AnnotationStrokes, SolidShaftsStopInsideTheHeadAndOpenOnesReachTheTip)
{
    const auto solid = AnnotationStrokes::arrow(arrowMark({0, 0}, {100, 0}, 10, ArrowStyle::solid));
    // The shaft ends about 30.31 before the tip, at the base of the head. The tolerance is tighter
    // than the rounding of the literal: a full-precision cos 30° would move the end by about
    // 1.3e-7 and fail here.
    EXPECT_NEAR(lastPoint(solid.shaft).x(), 100 - 0.8660254 * 35, 1e-9);
    const auto both = AnnotationStrokes::arrow(arrowMark({0, 0}, {100, 0}, 10, ArrowStyle::doubleEnded));
    EXPECT_NEAR(both.shaft.elementAt(0).x, 0.8660254 * 35, 1e-9);
    EXPECT_EQ(both.solidHead.toSubpathPolygons().size(), 2);
    const auto open = AnnotationStrokes::arrow(arrowMark({0, 0}, {100, 0}, 10, ArrowStyle::open));
    EXPECT_EQ(lastPoint(open.shaft), QPointF(100, 0));
    EXPECT_TRUE(open.solidHead.isEmpty());
    EXPECT_TRUE(solid.contains({99, 0}, 0)) << "inside the filled head";
}

TEST(AnnotationStrokes, DegenerateArrows)
{
    // A solid arrow of no length becomes a dot as wide as its stroke: width 6 around (5, 5) spans
    // 2 to 8, and x 7.5 is within the radius of 3.
    const auto dot = AnnotationStrokes::arrow(arrowMark({5, 5}, {5, 5}, 6, ArrowStyle::solid));
    EXPECT_TRUE(dot.shaft.isEmpty());
    EXPECT_EQ(dot.bounds(), QRectF(2, 2, 6, 6));
    EXPECT_TRUE(dot.contains({7.5, 5}, 0));

    const auto plain = AnnotationStrokes::arrow(arrowMark({5, 5}, {5, 5}, 2, std::nullopt));
    EXPECT_TRUE(plain.solidHead.isEmpty());
    EXPECT_NEAR(plain.openHead.elementAt(0).x, 5 - 14 * std::cos(M_PI / 6), 1e-9) << "the head points along +x";
    // At (5, 5) the head already reaches left of 0, so a stray shaft point at the origin would not
    // show in the left bound. From 100 the head reaches about 87.9, and such a point would.
    const auto far = AnnotationStrokes::arrow(arrowMark({100, 100}, {100, 100}, 2, std::nullopt));
    EXPECT_NEAR(far.bounds()->left(), 100 - 14 * std::cos(M_PI / 6), 1e-9) << "the zero-length shaft is a point at the start";
    EXPECT_TRUE(far.contains({100, 102}, 2.5));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Annotation& bad : {arrowMark({0, 0}, {10, 0}, 0, ArrowStyle::solid), arrowMark({0, 0}, {10, 0}, -1, ArrowStyle::solid),
                                  arrowMark({0, 0}, {10, 0}, nan, ArrowStyle::solid), arrowMark({0, 0}, {nan, 0}, 2, ArrowStyle::solid)}) {
        const auto arrow = AnnotationStrokes::arrow(bad);
        EXPECT_TRUE(arrow.shaft.isEmpty() && arrow.openHead.isEmpty() && arrow.solidHead.isEmpty());
        EXPECT_FALSE(arrow.bounds());
        EXPECT_FALSE(arrow.contains({5, 0}, 100));
        EXPECT_FALSE(bad.selectionBounds());
    }
}

TEST(AnnotationStrokes, UnusableControlsMakeTheArrowStraight)
{
    // The first control is finite but too far off. Both are ignored, which leaves a move and a
    // line in the shaft and puts the handle at the middle of the chord.
    for (QPointF control : {QPointF(2'000'000, 0), QPointF(std::numeric_limits<double>::infinity(), 0)}) {
        Annotation a = arrowMark({0, 0}, {100, 0}, 2, std::nullopt);
        a.arrowControl = control;
        EXPECT_FALSE(AnnotationStrokes::validControl(a));
        EXPECT_EQ(AnnotationStrokes::bendHandle(a), QPointF(50, 0));
        EXPECT_EQ(AnnotationStrokes::arrow(a).shaft.elementCount(), 2);
    }
}

TEST(AnnotationStrokes, CurvedArrows)
{
    Annotation a = arrowMark({0, 0}, {200, 0}, 4, std::nullopt);
    a.arrowControl = QPointF(100, 100);
    const auto open = AnnotationStrokes::arrow(a);
    // Qt keeps quadratic curves as cubics: the whole curve has controls at 2/3 of the way to C.
    ASSERT_EQ(open.shaft.elementCount(), 4);
    EXPECT_NEAR(open.shaft.elementAt(1).x, 200.0 / 3, 1e-9);
    EXPECT_NEAR(open.shaft.elementAt(1).y, 200.0 / 3, 1e-9);
    EXPECT_EQ(lastPoint(open.shaft), QPointF(200, 0));
    // The handle sits on the curve, not on the control: the middle of a quadratic is a quarter of
    // each end plus half the control, so a control at y 100 gives 50.
    EXPECT_EQ(AnnotationStrokes::bendHandle(a), QPointF(100, 50));

    a.arrowStyle = ArrowStyle::solid;
    const auto solid = AnnotationStrokes::arrow(a);
    const QPointF end = lastPoint(solid.shaft);
    EXPECT_LT(end.x(), 200);
    EXPECT_GT(end.y(), 0) << "the shaft stops on the curve, before the tip";

    // With the control on the end point the curve has no direction there; barbs at mirrored
    // heights show that the head lies along the x axis.
    a.arrowControl = QPointF(200, 0);
    a.arrowStyle = ArrowStyle::open;
    const auto chord = AnnotationStrokes::arrow(a);
    EXPECT_NEAR(chord.openHead.elementAt(0).y, -chord.openHead.elementAt(2).y, 1e-9) << "a vanishing end tangent aims along the chord";
}

TEST(AnnotationStrokes, DefaultControlAndConstrainedEnd)
{
    const QRectF large(0, 0, 10000, 10000);
    // The control is set off from the middle of the chord, by 40 for length 100 and by 160 for
    // length 1000. At y 5 it would land at −35, outside the bounds, so it goes to 45 instead.
    EXPECT_EQ(AnnotationStrokes::defaultControl({100, 200}, {200, 200}, large), QPointF(150, 160));
    EXPECT_EQ(AnnotationStrokes::defaultControl({100, 2000}, {1100, 2000}, large), QPointF(600, 1840));
    EXPECT_EQ(AnnotationStrokes::defaultControl({10, 10}, {10, 10}, large), QPointF(10, 10));
    EXPECT_EQ(AnnotationStrokes::defaultControl({100, 5}, {200, 5}, QRectF(0, 0, 300, 300)), QPointF(150, 45)) << "the other side";

    struct Case {
        QPointF from, to, expected;
        QRectF bounds;
    };
    // The end turns to the nearest multiple of 45° and keeps its distance. The switch is at 22.5°:
    // 41 over 100 is about 22.3° and goes flat, 42 over 100 is about 22.8° and goes diagonal,
    // hence the division by √2.
    const double d41 = std::hypot(100, 41);
    const double d42 = std::hypot(100, 42) / std::sqrt(2.0);
    for (const Case& c : {Case{{0, 0}, {100, 41}, {d41, 0}, large}, Case{{0, 0}, {100, 42}, {d42, d42}, large},
                          Case{{10, 10}, {100, 100}, {50, 50}, QRectF(0, 0, 50, 50)}, Case{{60, 10}, {100, 10}, {60, 10}, QRectF(0, 0, 50, 50)},
                          Case{{0, 0}, {std::nan(""), 1}, {0, 0}, large}}) {
        // An end beyond the bounds is cut back along its direction, as from (100, 100) to (50,
        // 50). A start outside the bounds or a NaN end gives the start back.
        const QPointF result = AnnotationStrokes::constrainedEnd(c.from, c.to, c.bounds);
        EXPECT_NEAR(result.x(), c.expected.x(), 1e-9) << c.to.x() << "," << c.to.y();
        EXPECT_NEAR(result.y(), c.expected.y(), 1e-9);
    }
}

TEST(AnnotationStrokes, PenPaths)
{
    Annotation stroke = mark(EditTool::pen, {}, {});
    stroke.points = {{0, 0}, {10, 0}, {std::nan(""), 3}, {10, 10}, {0, 10}};
    EXPECT_EQ(AnnotationStrokes::pen(stroke).elementCount(), 4) << "a polyline of the four finite points";

    stroke.smoothed = true;
    const QPainterPath smooth = AnnotationStrokes::pen(stroke);
    EXPECT_EQ(smooth.elementAt(0), QPointF(0, 0));
    EXPECT_EQ(smooth.elementAt(1), QPointF(5, 0)) << "through the first midpoint";
    EXPECT_EQ(lastPoint(smooth), QPointF(0, 10));
    EXPECT_TRUE(smooth.contains(QPointF(5, 5)) || smooth.elementCount() > 4);

    stroke.points = {{0, 0}, {10, 0}};
    EXPECT_EQ(AnnotationStrokes::pen(stroke).elementCount(), 2) << "two points are never smoothed";
}

TEST(AnnotationStrokes, StrokeTestMatchesTheDrawnStrokeAwayFromItsEdge)
{
    // The hit test measures the distance to the flattened path; it must agree with a round-capped,
    // round-joined stroke of width 2 × tolerance as drawn, wherever a pixel is not on the stroke's edge.
    // (Qt's stroker outline is not used as the oracle: under the winding rule it leaves holes where a
    // stroke crosses itself.)
    const auto drawn = [](const QPainterPath& path, double width) {
        QImage image(240, 240, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.translate(10, 10);
        painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        return image;
    };
    QRandomGenerator random(5);
    for (int round = 0; round < 8; ++round) {
        Annotation stroke = mark(EditTool::pen, {}, {});
        stroke.smoothed = round % 2 == 0;
        for (int i = 0; i < 12; ++i) stroke.points.append(QPointF(random.bounded(200.0), random.bounded(200.0)));
        const QPainterPath path = AnnotationStrokes::pen(stroke);
        const double tolerance = 3 + random.bounded(8.0);
        // The two widths lie 3 below and above the tested one, which leaves a band of 1.5 pixels
        // on either side of the edge where the pictures may differ and pixels are skipped.
        const QImage inner = drawn(path, 2 * tolerance - 3);
        const QImage outer = drawn(path, 2 * tolerance + 3);
        int compared = 0;
        for (int y = 0; y < 240; y += 4) {
            for (int x = 0; x < 240; x += 4) {
                const bool in = qAlpha(inner.pixel(x, y)) == 255;
                if (in != (qAlpha(outer.pixel(x, y)) > 0)) continue; // on the edge
                ++compared;
                // Adding 0.5 takes the pixel's centre, and subtracting 10 undoes the painter's
                // shift.
                ASSERT_EQ(AnnotationStrokes::strokeContains(path, QPointF(x + 0.5 - 10, y + 0.5 - 10), tolerance), in) << x << "," << y;
            }
        }
        // Of 60 × 60 sampled pixels more than 2500 must be compared, so skipping the edges cannot
        // leave the test empty.
        EXPECT_GT(compared, 2500);
    }
}
