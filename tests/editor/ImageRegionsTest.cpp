#include "editor/tools/ImageRegions.h"
#include "support/ErrorSentence.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// White with a black ring whose inside is white again: the inside is not connected to the outside.
QImage ring()
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(5, 5, 10, 10);
    painter.setBrush(Qt::white);
    painter.drawRect(7, 7, 6, 6);
    return image;
}

} // namespace

TEST(ImageRegions, SelectsTheConnectedAreaOnly)
{
    const QImage image = ring();
    const auto inside = ImageRegions::select(image, {10, 10}, 0);
    EXPECT_EQ(inside.bounds, QRectF(7, 7, 6, 6));
    EXPECT_EQ(inside.pixelCount, 36);
    const auto border = ImageRegions::select(image, {5.5, 5.5}, 0);
    EXPECT_EQ(border.bounds, QRectF(5, 5, 10, 10));
    EXPECT_EQ(border.pixelCount, 100 - 36);
    const auto outside = ImageRegions::select(image, {0, 0}, 0);
    EXPECT_EQ(outside.bounds, QRectF(0, 0, 20, 20));
    EXPECT_EQ(outside.pixelCount, 400 - 100);
}

TEST(ImageRegions, Refusals)
{
    const QImage image = ring();
    const QString outside = QStringLiteral("Click inside the screenshot to select a flat-color area.");
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::select(image, {20, 3}, 0); }), outside);
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::select(image, {-0.5, 3}, 0); }), outside);
    const QImage huge(8000, 4001, QImage::Format_Mono);
    const QString tooLarge = QStringLiteral("Crop this image below 32 megapixels before using smart selection or erasing.");
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::select(huge, {1, 1}, 0); }), tooLarge);
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::erase(huge, {1, 1, 10, 10}, {}); }), tooLarge);
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::erase(image, {3.2, 3, 0.5, 8}, {}); }), QStringLiteral("Select an area at least 2 × 2 pixels."));
    EXPECT_EQ(test::errorSentence([&] { ImageRegions::erase(image, {-1, -1, 30, 30}, {}); }), QStringLiteral("Drag around the object to erase."));
}

TEST(ImageRegions, EraseBlendsTheSurroundingsAndKeepsProtectedPixels)
{
    // Red on the left half, blue on the right; a grey object in the middle.
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    QPainter painter(&image);
    painter.fillRect(20, 0, 20, 20, Qt::blue);
    painter.fillRect(10, 5, 20, 10, Qt::gray);
    painter.end();

    const QImage erased = ImageRegions::erase(image, {10, 5, 20, 10}, {QRectF(12, 6, 2, 2)});
    EXPECT_EQ(erased.pixel(12, 6), image.pixel(12, 6)) << "protected";
    EXPECT_EQ(erased.pixel(0, 0), image.pixel(0, 0)) << "outside the rectangle";
    EXPECT_NE(erased.pixel(20, 10), QColor(Qt::gray).rgb()) << "the object is gone";
    // Near the left edge the refill is mostly red, near the right mostly blue.
    EXPECT_GT(qRed(erased.pixel(10, 10)), qBlue(erased.pixel(10, 10)));
    EXPECT_GT(qBlue(erased.pixel(29, 10)), qRed(erased.pixel(29, 10)));
    EXPECT_EQ(image.pixel(20, 10), QColor(Qt::gray).rgb()) << "the input is left untouched";
}
