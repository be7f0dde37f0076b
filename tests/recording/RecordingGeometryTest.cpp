/*
 * Checks how a recording area in points becomes a pixel size for the movie, and how an area on the
 * desktop becomes a region of one display. Sizes are scaled, limited and rounded down to even
 * numbers, while unusable input is refused with a sentence for the user. The tables place values
 * on both sides of the limits.
 */
#include "recording/RecordingGeometry.h"

#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

#include <limits>

namespace vesk {
namespace {

constexpr double geometryNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double geometryInfinity = std::numeric_limits<double>::infinity();
// Both sentences are written out here, so a change of wording has to be made in the test as well.
const QString areaUnavailable = QStringLiteral("The recording area is unavailable. Choose it again.");
const QString keepOnOneDisplay = QStringLiteral("Keep the entire recording area on one display.");

TEST(RecordingGeometry, PixelSizeIsEvenAtLeastTwoAndAtMost3840)
{
    struct Case {
        QSizeF points;
        double scale;
        int width;
        int height;
    };
    // 2560 × 1440 at 2 is 5120 × 2880, reduced by 0.75 to 3840 × 2160. 3000 × 99.9 at 3 is 9000 ×
    // 299.7, reduced to 3840 × 127.87 and then to the even 126. A height of 2 reduced along with a
    // width of 5000 would be 1.5, so it is raised back to 2.
    for (const Case& c : std::initializer_list<Case>{
             {{1440, 900}, 2, 2880, 1800},
             {{2560, 1440}, 2, 3840, 2160},
             {{1728, 1117}, 2, 3456, 2234},
             {{1001, 3}, 1, 1000, 2},
             {{5000, 2}, 1, 3840, 2},
             {{3, 3}, 1, 2, 2},
             {{2, 2}, 1, 2, 2},
             {{7680, 4320}, 2, 3840, 2160},
             {{3000, 99.9}, 3, 3840, 126},
         }) {
        SCOPED_TRACE(testing::Message() << c.points.width() << " x " << c.points.height() << " at " << c.scale);
        const RecordingGeometry geometry(c.points, c.scale);
        EXPECT_EQ(geometry.width, c.width);
        EXPECT_EQ(geometry.height, c.height);
    }
}

TEST(RecordingGeometry, RefusesSizesAndScalesItCannotRecord)
{
    // A side of 1.9 falls just short of the 2 points accepted above.
    for (const auto& [points, scale] : std::initializer_list<std::pair<QSizeF, double>>{
             {{1.9, 100}, 1},
             {{100, 1.9}, 1},
             {{100, geometryNaN}, 1},
             {{geometryInfinity, 100}, 1},
             {{100, 100}, 0},
             {{100, 100}, -1},
             {{100, 100}, geometryNaN},
             {{100, 100}, geometryInfinity},
         }) {
        SCOPED_TRACE(testing::Message() << points.width() << " x " << points.height() << " at " << scale);
        EXPECT_EQ(test::errorSentence([&] { RecordingGeometry(points, scale); }), areaUnavailable);
    }
}

TEST(RecordingGeometry, RegionLiesWhollyOnTheDisplayInItsOwnCoordinates)
{
    const QRectF display(1440, 0, 1920, 1080);
    // The display's origin is subtracted: 1540 - 1440 gives 100.
    EXPECT_EQ(RecordingGeometry::region(QRectF(1540, 100, 400, 300), display), QRectF(100, 100, 400, 300));
    // The right edge is 2960 + 400 = 3360 = 1440 + 1920, and the bottom is 980 + 100 = 1080.
    EXPECT_EQ(RecordingGeometry::region(QRectF(2960, 980, 400, 100), display), QRectF(1520, 980, 400, 100))
        << "edges on the display's edges are inside";

    // The first two areas stick out by one point, on the right and on the left. Sides of 1.5 are
    // too small even though they lie inside.
    for (const QRectF& area : {QRectF(2961, 980, 400, 100), QRectF(1439, 0, 100, 100), QRectF(1540, 100, 1.5, 300),
                               QRectF(1540, 100, 300, 1.5), QRectF(geometryNaN, 0, 100, 100), QRectF(1540, 0, geometryInfinity, 100)}) {
        SCOPED_TRACE(testing::Message() << area.x() << ", " << area.y() << ", " << area.width() << " x " << area.height());
        EXPECT_EQ(test::errorSentence([&] { RecordingGeometry::region(area, display); }), keepOnOneDisplay);
    }
}

} // namespace
} // namespace vesk
