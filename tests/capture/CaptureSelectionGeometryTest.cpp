/*
 * Checks the arithmetic between a selection in display coordinates and whole image pixels, and the
 * list of aspect choices. Geometry::pixels and Geometry::point multiply by the scale and answer in
 * pixels, while Geometry::fixed takes a size in pixels and answers in display coordinates. Input
 * that can't give a valid result yields nullopt instead of a corrected value. The tests share no
 * state and mostly compare rows of input with exact results.
 */
#include "QtPrinters.h"
#include "capture/CaptureAspect.h"
#include "capture/CaptureSelectionGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;
namespace Geometry = vesk::CaptureSelectionGeometry;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN compares false with every number, so a guard such as width <= 0 would let it through; it
// needs rows of its own.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

} // namespace

TEST(CaptureSelectionGeometry, PixelsIsTheLargestWholePixelRectangleInside)
{
    struct Case {
        QRectF rect;
        double scale;
        std::optional<QRectF> expected;
    };
    // Edges round inward. In the second row the left edge 0.2 becomes 1 and the right edge 10.8
    // becomes 10, giving a width of 9. In the first, 0.2 to 0.8 contains no whole pixel. At scale
    // 2, 10.25 to 110.25 is 20.5 to 220.5, so 21 to 220 and a width of 199.
    const Case cases[] = {
        {{0.2, 0.2, 0.6, 0.6}, 1, std::nullopt},
        {{0.2, 0.2, 10.6, 5.6}, 1, QRectF(1, 1, 9, 4)},
        {{10.25, 0, 100, 50}, 2, QRectF(21, 0, 199, 100)},
        {{-10.5, -3, 5, 4}, 2, QRectF(-21, -6, 10, 8)},
        {{0, 0, 10, 10}, 0, std::nullopt},
        {{0, 0, 10, 10}, -1, std::nullopt},
        {{0, 0, 10, 10}, inf, std::nullopt},
        {{0, 0, 10, 10}, notANumber, std::nullopt},
        {{0, 0, 0, 10}, 1, std::nullopt},
        {{0, 0, 10, -5}, 1, std::nullopt},
        {{notANumber, 0, 10, 10}, 1, std::nullopt},
        {{0, 0, inf, 10}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x"
                                        << c.rect.height() << " @" << c.scale);
        EXPECT_EQ(Geometry::pixels(c.rect, c.scale), c.expected);
    }
}

TEST(CaptureSelectionGeometry, FixedPlacesAnExactSizeAndPushesItInside)
{
    const QRectF display(0, 0, 1440, 900);
    EXPECT_EQ(Geometry::fixed({-50, -50}, {800, 600}, display, 2), QRectF(0, 0, 400, 300));
    // 800 × 600 pixels at scale 2 cover 400 × 300, so the furthest corner that still fits is 1440
    // − 400 = 1040 and 900 − 300 = 600. The size is kept and only the position moves.
    EXPECT_EQ(Geometry::fixed({1400, 880}, {800, 600}, display, 2), QRectF(1040, 600, 400, 300));
    // The corner snaps to the nearest pixel, halves away from zero: 10.25 × 2 = 20.5 → 21.
    EXPECT_EQ(Geometry::fixed({10.25, 0}, {2, 2}, display, 2), QRectF(10.5, 0, 1, 1));
    // The whole display fits exactly.
    EXPECT_EQ(Geometry::fixed({5, 5}, {2880, 1800}, display, 2), QRectF(0, 0, 1440, 900));

    // Sizes must be whole, at least one pixel and no larger than the display, here 1440 × 2 = 2880
    // by 900 × 2 = 1800; 2881 and 1801 are each one too many.
    for (const QSizeF size : {QSizeF(0.5, 10), QSizeF(0, 10), QSizeF(800.5, 10), QSizeF(2881, 10),
                              QSizeF(10, 1801), QSizeF(notANumber, 10), QSizeF(10, inf)})
        EXPECT_EQ(Geometry::fixed({0, 0}, size, display, 2), std::nullopt) << size.width() << "x" << size.height();
    EXPECT_EQ(Geometry::fixed({notANumber, 0}, {10, 10}, display, 2), std::nullopt);
    EXPECT_EQ(Geometry::fixed({0, 0}, {10, 10}, display, 0), std::nullopt);
}

TEST(CaptureSelectionGeometry, PointSnapsHalvesAwayFromZeroAndClampsInclusively)
{
    const QRectF area(-100, -100, 300, 300);
    // 5.25 × 2 = 10.5 goes to 11, and −10.5 goes to −11 and not −10.
    EXPECT_EQ(Geometry::point({5.25, -5.25}, area, 2), QPointF(11, -11));
    EXPECT_EQ(Geometry::point({10.5, 0}, area, 1), QPointF(11, 0));
    EXPECT_EQ(Geometry::point({-10.5, 0}, area, 1), QPointF(-11, 0));
    // The area runs from −100 to 200, and the far edge 200 itself is a valid result.
    EXPECT_EQ(Geometry::point({1e9, 1e9}, area, 1), QPointF(200, 200));
    // An infinite coordinate is refused, whereas a huge finite one is clamped.
    EXPECT_EQ(Geometry::point({-1e9, -inf}, area, 1), std::nullopt);
    EXPECT_EQ(Geometry::point({-1e9, -1e9}, area, 1), QPointF(-100, -100));
    EXPECT_EQ(Geometry::point({notANumber, 0}, area, 1), std::nullopt);
}

TEST(CaptureAspect, RawValuesTitlesRatiosAndCycling)
{
    // The loop below indexes allCases up to 5, so a wrong size has to stop the test here.
    ASSERT_EQ(CaptureAspects::allCases.size(), 6u);
    for (int raw = 0; raw < 6; ++raw) {
        const auto aspect = CaptureAspects::fromRawValue(raw);
        ASSERT_TRUE(aspect.has_value());
        EXPECT_EQ(CaptureAspects::rawValue(*aspect), raw);
        // A raw value is also the position in allCases, so reordering the list breaks this.
        EXPECT_EQ(CaptureAspects::allCases[std::size_t(raw)], *aspect);
    }
    EXPECT_EQ(CaptureAspects::fromRawValue(6), std::nullopt);
    EXPECT_EQ(CaptureAspects::fromRawValue(-1), std::nullopt);

    EXPECT_EQ(CaptureAspects::title(CaptureAspect::landscape), QStringLiteral("16:9 · Landscape"));
    EXPECT_EQ(CaptureAspects::title(CaptureAspect::exact), QStringLiteral("Exact size…"));
    EXPECT_EQ(CaptureAspects::ratio(CaptureAspect::portrait), QSize(9, 16));
    EXPECT_EQ(CaptureAspects::ratio(CaptureAspect::free), std::nullopt);
    EXPECT_EQ(CaptureAspects::ratio(CaptureAspect::exact), std::nullopt);

    CaptureAspect aspect = CaptureAspect::free;
    // Five steps lead from free back to free without passing through exact.
    const CaptureAspect visited[] = {CaptureAspect::square, CaptureAspect::landscape, CaptureAspect::portrait,
                                     CaptureAspect::classic, CaptureAspect::free};
    for (const CaptureAspect expected : visited) {
        aspect = CaptureAspects::cycled(aspect);
        EXPECT_EQ(aspect, expected);
    }
    // Cycling away from exact lands where cycling from free does.
    EXPECT_EQ(CaptureAspects::cycled(CaptureAspect::exact), CaptureAspect::square);
}
