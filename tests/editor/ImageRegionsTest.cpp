/*
 * Two operations on pictures are tested: selecting the connected area of nearly one colour around
 * a click, and erasing an object by continuing the background around it. The helpers draw pictures
 * whose every pixel follows from a rule or a fixed seed, so bounds, counts and colours can be
 * worked out by hand. A selection returns its bounding box and pixel count; erasing returns a new
 * image and leaves its input alone. Refusals arrive as exceptions whose sentence is compared word
 * for word, and a cancelled run throws its own error type.
 */
#include "editor/tools/ImageRegions.h"
#include "library/CancellationError.h"
#include "support/ErrorSentence.h"

#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;

namespace {

QImage regionUniform(int width, int height, QColor color = QColor(200, 210, 220))
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Grey rising by `rise` per column: flat in y, a plane in x.
QImage regionGradient(int width, int height, int rise)
{
    // Keep (width - 1) × `rise` at 255 or below: qRgb keeps only the low eight bits, so a larger
    // value would wrap to dark and break the slope. The steepest use ends at 79 × 3 = 237.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) image.setPixel(x, y, qRgb(x * rise, x * rise, x * rise));
    }
    return image;
}

QImage regionCheckerboard(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < width; ++x) {
        // Even sums are white, so (3, 3) is a white pixel whose four direct neighbours are black.
        for (int y = 0; y < height; ++y) image.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    }
    return image;
}

QImage regionNoise(int width, int height)
{
    // The fixed seed gives the same noise in every run.
    QRandomGenerator random(7);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const int v = random.bounded(256);
            image.setPixel(x, y, qRgb(v, v, v));
        }
    }
    return image;
}

// White with a black ring whose inside is white again: the inside is not connected to the outside.
QImage regionRing()
{
    // Of 400 pixels the black square covers 100 and its white centre 36, which leaves 64 for the
    // ring and 300 outside it.
    QImage image = regionUniform(20, 20, Qt::white);
    QPainter painter(&image);
    painter.fillRect(5, 5, 10, 10, Qt::black);
    painter.fillRect(7, 7, 6, 6, Qt::white);
    return image;
}

// Works on its own copy: painting detaches it from the caller's picture, which the tests still
// need as the expected result.
QImage withObject(QImage image, const QRect& object)
{
    QPainter painter(&image);
    painter.fillRect(object, QColor(255, 0, 128));
    return image;
}

// Asks to stop at the very first check.
const auto regionCancelled = [] { return true; };

} // namespace

TEST(ImageRegions, SelectFindsTheConnectedFlatArea)
{
    const QImage ring = regionRing();
    // Rows 0 and 1 hold a 1-pixel checkerboard's cells only diagonally connected.
    struct Case {
        const char* name;
        QImage image;
        QPointF point;
        int tolerance;
        QRectF bounds;
        qint64 count;
    };
    // A click is rounded down to its pixel, so 9.5 still hits column 9 of 10. The tolerance is
    // inclusive: at 12 the gradient matches columns 0 to 12, which is 13 × 3 = 39 pixels, and at
    // the cap of 64 it matches 65 × 3 = 195.
    const Case cases[] = {
        {"uniform", regionUniform(31, 17), {3, 4}, 0, {0, 0, 31, 17}, 31 * 17},
        {"inside the ring", ring, {10, 10}, 0, {7, 7, 6, 6}, 36},
        {"the ring itself", ring, {5.5, 5.5}, 0, {5, 5, 10, 10}, 64},
        {"outside the ring", ring, {0, 0}, 0, {0, 0, 20, 20}, 300},
        {"diagonal contact does not connect", regionCheckerboard(8, 8), {3, 3}, 0, {3, 3, 1, 1}, 1},
        {"last column from its half pixel", regionGradient(10, 4, 20), {9.5, 0}, 0, {9, 0, 1, 4}, 4},
        // Every pixel is compared with the seed: a gradient of 1 per column cannot drift past the tolerance.
        {"tolerance 12 on a gradient", regionGradient(100, 3, 1), {0, 0}, 12, {0, 0, 13, 3}, 39},
        {"tolerance above 64 acts as 64", regionGradient(100, 3, 1), {0, 0}, 100, {0, 0, 65, 3}, 195},
        {"negative tolerance acts as 0", regionGradient(100, 3, 1), {50, 1}, -5, {50, 0, 1, 3}, 3},
    };
    for (const Case& c : cases) {
        const ImageRegions::Selection found = ImageRegions::select(c.image, c.point, c.tolerance);
        // The box alone would not do: the ring has the same bounds as a filled square, and only
        // the count of 64 tells them apart.
        EXPECT_EQ(found, (ImageRegions::Selection{c.bounds, c.count})) << c.name << ": " << found.bounds.x() << ","
                                                                        << found.bounds.y() << " " << found.bounds.width()
                                                                        << "x" << found.bounds.height() << " " << found.pixelCount;
    }
}

TEST(ImageRegions, SelectComparesAlphaToo)
{
    // Equal premultiplied colour bytes, alpha 255 against 200.
    QImage image(4, 1, QImage::Format_RGBA8888_Premultiplied);
    // Four bytes per pixel in the order red, green, blue, alpha. The row of 16 bytes needs no
    // padding, so one copy fills the image.
    const uchar pixels[] = {10, 20, 30, 255, 10, 20, 30, 255, 10, 20, 30, 200, 10, 20, 30, 255};
    std::copy(std::begin(pixels), std::end(pixels), image.bits());
    // The third pixel differs by 55 in alpha only. At tolerance 12 it also cuts off the fourth,
    // which equals the seed but is reachable only through it. At 55 the difference is just allowed
    // and all four join.
    EXPECT_EQ(ImageRegions::select(image, {0, 0}, 12).bounds, QRectF(0, 0, 2, 1));
    EXPECT_EQ(ImageRegions::select(image, {0, 0}, 55).pixelCount, 4);
}

TEST(ImageRegions, SelectRefusals)
{
    const QImage image = regionUniform(20, 10);
    const QString outside = QStringLiteral("Click inside the screenshot to select a flat-color area.");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Valid positions run from 0 up to, but not including, the width and height. -0.5 must be
    // refused, though cutting off its fraction would give column 0.
    for (const QPointF point : {QPointF(20, 0), QPointF(0, 10), QPointF(-0.5, 3), QPointF(nan, 1), QPointF(1, INFINITY)}) {
        EXPECT_EQ(test::errorSentence([&] { ImageRegions::select(image, point, 0); }), outside) << point.x() << "," << point.y();
    }
    // 8000 × 4001 is 32,008,000 pixels, just over the limit. One bit per pixel keeps the image
    // near 4 MB.
    const QImage huge(8000, 4001, QImage::Format_Mono);
    const QString tooLarge = QStringLiteral("Crop this image below 32 megapixels before using smart selection or erasing.");
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::select(huge, {1, 1}, 0); }), tooLarge);
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::erase(huge, {1, 1, 10, 10}, {}); }), tooLarge);
    EXPECT_THROW(ImageRegions::select(image, {1, 1}, 0, regionCancelled), CancellationError);
}

TEST(ImageRegions, EraseReproducesAFlatBackgroundExactly)
{
    const QImage background = regionUniform(60, 40, QColor(200, 210, 220));
    // In the middle, against the top-left corner (only two sides to sample), and a fractional drag.
    for (const QRect object : {QRect(20, 10, 15, 12), QRect(0, 0, 10, 10), QRect(50, 30, 10, 10)}) {
        const QImage dirty = withObject(background, object);
        // For the first object the drag runs from 20.3 to 34.8 across, yet columns 20 to 34 must
        // all be cleared: a partly covered pixel counts as covered.
        const QImage erased = ImageRegions::erase(dirty, QRectF(object).adjusted(0.3, 0.4, -0.2, -0.1), {});
        // Compares the whole image, so a changed pixel outside the object fails as well.
        EXPECT_EQ(erased, background) << object.x() << "," << object.y();
        EXPECT_EQ(dirty.pixel(object.topLeft()), QColor(255, 0, 128).rgb()) << "the input stays as it was";
    }
}

TEST(ImageRegions, EraseContinuesAGradient)
{
    const QImage background = regionGradient(80, 30, 3);
    const QImage erased = ImageRegions::erase(withObject(background, {30, 8, 20, 14}), {30, 8, 20, 14}, {});
    for (int x = 30; x < 50; ++x) {
        // Column 40 should come back as 120, give or take 1. The object's red of 255 is far from
        // the 90 to 147 expected here, so a pixel left unerased cannot pass.
        EXPECT_NEAR(qRed(erased.pixel(x, 12)), 3 * x, 1) << x;
    }
    EXPECT_EQ(erased.pixel(29, 12), background.pixel(29, 12));
}

TEST(ImageRegions, EraseNeverSamplesOrWritesProtectedPixels)
{
    // A black bar runs along the left and top edges of the object; a redaction covers it and a corner of the
    // object. Sampled, the bar would be too much to fit around.
    QImage dirty = regionUniform(60, 60, Qt::white);
    {
        // The inner block ends the painter before the picture is handed on.
        QPainter painter(&dirty);
        painter.fillRect(17, 17, 23, 3, Qt::black);
        painter.fillRect(17, 17, 3, 23, Qt::black);
    }
    dirty = withObject(dirty, {20, 20, 10, 10});
    const QRectF object(20, 20, 10, 10);
    // Run without protection first: the refusal shows that the bar really reaches the samples,
    // which gives the success below its meaning.
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::erase(dirty, object, {}); }),
              QStringLiteral("This background is too detailed to erase cleanly. Try a smaller area on a plain background."));

    // The first rectangle covers the left bar and reaches x = 22.5, into the object; the second
    // covers the top bar. (21, 21) therefore keeps the object's colour, while (25, 25) and (29,
    // 29) lie outside both and turn white.
    const QImage erased = ImageRegions::erase(dirty, object, {QRectF(16.5, 16.5, 6, 24), QRectF(17, 17, 23, 3)});
    EXPECT_EQ(erased.pixel(21, 21), dirty.pixel(21, 21)) << "protected inside the object";
    EXPECT_EQ(erased.pixel(25, 25), qRgb(255, 255, 255));
    EXPECT_EQ(erased.pixel(29, 29), qRgb(255, 255, 255));
}

TEST(ImageRegions, EraseRefusals)
{
    const QImage image = regionUniform(40, 30);
    const QString drag = QStringLiteral("Drag around the object to erase.");
    const QString tooSmall = QStringLiteral("Select an area at least 2 × 2 pixels.");
    struct Case {
        const char* name;
        QImage image;
        QRectF rect;
        QString sentence;
    };
    // An empty sentence means that erasing succeeds. The size is judged after clipping to the
    // image and widening to whole pixels: a rectangle beside the image has nothing left, while
    // 10.5 to 12 touches columns 10 and 11 and is just large enough. With the whole image covered
    // there is nothing to sample, and a single row cannot tell how the background changes
    // downwards.
    const Case cases[] = {
        {"zero width", image, {5, 5, 0, 10}, drag},
        {"not finite", image, {5, 5, INFINITY, 10}, drag},
        {"one pixel wide", image, {5, 5, 1, 10}, tooSmall},
        {"outside the image", image, {50, 5, 10, 10}, tooSmall},
        {"10.5 to 12 is two columns", image, {10.5, 5, 1.5, 10}, QString()},
        {"the whole image", image, {-1, -1, 50, 50}, QStringLiteral("Leave some clear background around the object, then try again.")},
        // Only the row above the object is left: every sample lies on one line.
        {"samples on one line", regionUniform(20, 5), {0, 1, 20, 4}, QStringLiteral("Leave more background around the object, then try again.")},
        {"noise", regionNoise(60, 60), {20, 20, 15, 15},
         QStringLiteral("This background is too detailed to erase cleanly. Try a smaller area on a plain background.")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(test::errorSentence([&] { ImageRegions::erase(c.image, c.rect, {}); }), c.sentence) << c.name;
    }
    // The rectangle is a valid one, so only the cancellation can stop this call.
    EXPECT_THROW(ImageRegions::erase(image, {5, 5, 10, 10}, {}, regionCancelled), CancellationError);
}
