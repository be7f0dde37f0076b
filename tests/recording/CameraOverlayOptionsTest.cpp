/*
 * Checks where the camera's square lies in a frame and how the options are written to and read
 * from JSON. The plain rectangle counts y from the bottom of the frame, and topLeftRect() gives
 * the same square counted from the top, as painting needs it. The size is a share of the frame's
 * shorter side. It is brought into 0.15 to 0.45 when the rectangle is worked out, not when options
 * are decoded, so decoding keeps a size outside these limits as it is.
 */
#include "library/CameraOverlayOptions.h"

#include <QImage>
#include <QPainter>

#include "recording/RecordingFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using vesk::test::notANumber;
using vesk::test::infinity;

namespace {

CameraOverlayOptions camera(CameraPosition position, double size)
{
    return {position, CameraShape::circle, size, false};
}

// The position carries fractions and is compared with a tolerance; the side is a whole number of
// pixels and must match exactly.
void expectRect(const QRectF& actual, double x, double y, double side)
{
    EXPECT_NEAR(actual.x(), x, 1e-9);
    EXPECT_NEAR(actual.y(), y, 1e-9);
    EXPECT_EQ(actual.width(), side);
    EXPECT_EQ(actual.height(), side);
}

} // namespace

TEST(CameraOverlayOptions, PlacesTheSquareFromTheBottomLeftCorner)
{
    struct Case {
        QSizeF frame;
        CameraPosition position;
        double size;
        double x, y, side;
    };
    // The side is the shorter frame side times the size, rounded, and the margin 3.5% of the
    // shorter side but at least 2. For 1920 × 1080 at 0.26: 280.8 gives 281, the margin is 37.8
    // and x is 1920 − 281 − 37.8 = 1601.2. NaN and infinity count as 0.26.
    const Case cases[] = {
        {{1920, 1080}, CameraPosition::bottomRight, 0.26, 1601.2, 37.8, 281},
        {{1280, 720}, CameraPosition::topLeft, 0.45, 25.2, 370.8, 324},
        {{1080, 1920}, CameraPosition::topRight, 0.10, 880.2, 1720.2, 162},
        {{40, 30}, CameraPosition::bottomLeft, 0.26, 2.0, 2.0, 8},
        {{1920, 1080}, CameraPosition::bottomRight, notANumber, 1601.2, 37.8, 281},
        {{1920, 1080}, CameraPosition::bottomRight, infinity, 1601.2, 37.8, 281},
        // Below 0.15, zero or negative is used as 0.15; above 0.45 as 0.45; the bounds themselves unchanged.
        {{1000, 1000}, CameraPosition::bottomLeft, 0, 35, 35, 150},
        {{1000, 1000}, CameraPosition::bottomLeft, -1, 35, 35, 150},
        {{1000, 1000}, CameraPosition::bottomLeft, 0.15, 35, 35, 150},
        {{1000, 1000}, CameraPosition::bottomLeft, 0.45, 35, 35, 450},
        {{1000, 1000}, CameraPosition::bottomLeft, 0.9, 35, 35, 450},
        // A frame too small for half a pixel gets a square of side 0.
        {{1, 1}, CameraPosition::bottomLeft, 0.45, 2, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.width() << "x" << c.frame.height() << " size " << c.size);
        expectRect(camera(c.position, c.size).rect(c.frame), c.x, c.y, c.side);
    }
}

TEST(CameraOverlayOptions, UnusableFramesGiveTheZeroRectangle)
{
    for (const QSizeF frame : {QSizeF(0, 100), QSizeF(100, -1), QSizeF(notANumber, 100), QSizeF(100, infinity)}) {
        EXPECT_EQ(camera(CameraPosition::topLeft, 0.26).rect(frame), QRectF(0, 0, 0, 0));
    }
}

TEST(CameraOverlayOptions, ShapeAndMirroringNeverMoveTheSquare)
{
    const QSizeF frame(800, 600);
    const QRectF plain = CameraOverlayOptions{CameraPosition::topRight, CameraShape::circle, 0.3, false}.rect(frame);
    EXPECT_EQ((CameraOverlayOptions{CameraPosition::topRight, CameraShape::rounded, 0.3, true}.rect(frame)), plain);
}

TEST(CameraOverlayOptions, EachCornerAppearsInThatCornerOnScreen)
{
    const QSize frame(160, 90);
    struct Case {
        CameraPosition position;
        QPoint inside;
    };
    const Case cases[] = {
        {CameraPosition::topLeft, {12, 12}},
        {CameraPosition::topRight, {147, 12}},
        {CameraPosition::bottomLeft, {12, 77}},
        {CameraPosition::bottomRight, {147, 77}},
    };
    for (const auto& c : cases) {
        QImage image(frame, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // The square has side 23 and margin 3.15, so at the top left it spans 3.15 to 26.15 and
        // holds (12, 12).
        painter.fillRect(camera(c.position, 0.26).topLeftRect(frame), Qt::white);
        painter.end();
        // Counting all four probes shows that the square covers its own corner alone.
        int white = 0;
        for (const QPoint corner : {QPoint(12, 12), QPoint(147, 12), QPoint(12, 77), QPoint(147, 77)}) {
            white += image.pixelColor(corner) == Qt::white;
        }
        EXPECT_EQ(white, 1);
        EXPECT_EQ(image.pixelColor(c.inside), QColor(Qt::white)) << toText(c.position).toStdString();
    }
}

TEST(CameraOverlayOptions, CodingIsStrictButKeepsOutOfRangeSizes)
{
    const auto decoded = CameraOverlayOptions::decode(
        R"({"position":"bottomRight","shape":"rounded","size":0.9,"mirrored":false})");
    EXPECT_EQ(decoded, (CameraOverlayOptions{CameraPosition::bottomRight, CameraShape::rounded, 0.9, false}));
    // 0.9 is cut to 0.45 here: 0.45 × 1000 = 450.
    EXPECT_EQ(decoded.rect({1000, 1000}).width(), 450);

    // A missing key is refused rather than filled in with a default.
    EXPECT_ANY_THROW(CameraOverlayOptions::decode(R"({"position":"bottomRight","shape":"rounded","size":0.3})"));
    EXPECT_ANY_THROW(CameraOverlayOptions::decode(
        R"({"position":"middle","shape":"rounded","size":0.3,"mirrored":true})"));

    // The many digits show that the size is written without loss.
    const CameraOverlayOptions options{CameraPosition::topLeft, CameraShape::circle, 0.1234567890123, true};
    EXPECT_EQ(options.encoded(),
              QByteArray(R"({"position":"topLeft","shape":"circle","size":0.1234567890123,"mirrored":true})"));
    EXPECT_EQ(CameraOverlayOptions::decode(options.encoded()), options);
}
