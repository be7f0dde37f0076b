/*
 * Renders small solid pictures through CapturePresentation and probes single pixels to check the
 * canvas size, backdrop, card, rounded corners and shadow. The card's place follows from the
 * margin, which is the padding times the scale, so the expected coordinates are worked out from
 * those two. The last tests cover BackgroundImages: the geometry that makes a picture cover a
 * canvas, and loading pictures from disk with a size bound and a single error sentence.
 */
#include "library/BackgroundImages.h"
#include "library/CapturePresentation.h"
#include "library/VeskError.h"
#include "platform/ImageInput.h"
#include "support/SolidImage.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;

namespace {

// Comparisons with NaN are false, so a clamp built on them can let it through; it needs a case of
// its own beside infinity.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

using test::solid;

// Leaves the custom picture unset; the test that needs one fills in customImage afterwards.
CapturePresentation frame(const QString& background, double padding, double radius = 0, bool shadow = false)
{
    return CapturePresentation{background, padding, radius, shadow, std::nullopt};
}

// Compares channel by channel, with a little slack for gradient steps and for rounding colours
// given as fractions.
void expectNear(QColor actual, QColor expected, int tolerance = 2)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
    EXPECT_NEAR(actual.alpha(), expected.alpha(), tolerance);
}

int alphaAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha();
}

} // namespace

TEST(CapturePresentationRender, NoneReturnsTheVeryInputWhateverTheOtherFields)
{
    const QImage image = solid(30, 20);
    // Padding, radius and scale are all NaN, which would be refused for another background, so
    // "None" has to be decided before the values are checked.
    const auto rendered = CapturePresentation{QStringLiteral("None"), notANumber, notANumber, true, std::nullopt}.render(image, notANumber);
    ASSERT_TRUE(rendered);
    // Equal cache keys mean that both images share the same pixel data, not merely equal pixels.
    EXPECT_EQ(rendered->cacheKey(), image.cacheKey());
}

TEST(CapturePresentationRender, ClampsMarginAndScaleAndRefusesNonFiniteValues)
{
    struct Case {
        double padding, radius, scale;
        int side; // of the canvas around a 100 × 100 image; 0 = nothing
    };
    // The side is 100 plus two margins. Padding 1000 gives 1100, so it is capped at 500; -5 counts
    // as 0; 10.9 gives whole margins of 10. Scale 0.5 turns 64 into 32, scale 3 acts as 1, and
    // scale 0.001 still leaves a margin of 2, so the scale has a lower bound too.
    for (const Case& c : {Case{1000, 0, 1, 1100}, Case{-5, 0, 1, 100}, Case{10.9, 0, 1, 120}, Case{64, 0, 0.5, 164},
                          Case{100, 0, 0.001, 104}, Case{10, 0, 3, 120}, Case{64, 0, 1, 228}, Case{notANumber, 0, 1, 0},
                          Case{infinite, 0, 1, 0}, Case{10, notANumber, 1, 0}, Case{10, -infinite, 1, 0}, Case{10, 0, notANumber, 0},
                          Case{10, 0, infinite, 0}}) {
        SCOPED_TRACE(testing::Message() << c.padding << " " << c.radius << " " << c.scale);
        const auto rendered = frame(QStringLiteral("Mint"), c.padding, c.radius).render(solid(100, 100), c.scale);
        ASSERT_EQ(rendered.has_value(), c.side > 0);
        if (rendered) {
            EXPECT_EQ(rendered->size(), QSize(c.side, c.side));
        }
    }
}

TEST(CapturePresentationRender, RefusesCanvasesOutsideTheBitmapLimits)
{
    // One bit per pixel keeps this source small in memory while its canvas would have far too many
    // pixels.
    const QImage huge(20000, 20000, QImage::Format_Mono); // 400 megapixels, 50 MB
    ASSERT_FALSE(huge.isNull());
    EXPECT_FALSE(frame(QStringLiteral("Transparent"), 0).render(huge, 1));
    // The canvas would be 32,500 × 1,001, only about 33 megapixels, so it is the length of a side
    // that rules it out and not the area.
    EXPECT_FALSE(frame(QStringLiteral("Mint"), 500).render(solid(31500, 1), 1));
}

TEST(CapturePresentationRender, PaintsEachBackdropFromBottomLeftToTopRight)
{
    struct Case {
        const char* name;
        QColor bottomLeft, topRight;
    };
    const QColor midnightFirst = QColor::fromRgbF(0.10f, 0.13f, 0.20f);
    const QColor midnightSecond = QColor::fromRgbF(0.24f, 0.30f, 0.42f);
    // Names match exactly, including case: "none", "paper" and the empty name are unknown and fall
    // back to the Midnight colours. "Transparent" is a known name and paints nothing.
    for (const Case& c : {Case{"Mint", QColor::fromRgbF(0.17f, 0.40f, 0.34f), QColor::fromRgbF(0.64f, 0.96f, 0.77f)},
                          Case{"Sunset", QColor::fromRgbF(0.98f, 0.55f, 0.39f), QColor::fromRgbF(0.52f, 0.36f, 0.78f)},
                          Case{"Paper", QColor::fromRgbF(0.95f, 0.94f, 0.91f), QColor::fromRgbF(0.86f, 0.87f, 0.88f)},
                          Case{"Midnight", midnightFirst, midnightSecond}, Case{"none", midnightFirst, midnightSecond},
                          Case{"paper", midnightFirst, midnightSecond}, Case{"", midnightFirst, midnightSecond},
                          Case{"Transparent", Qt::transparent, Qt::transparent}}) {
        SCOPED_TRACE(c.name);
        const auto rendered = frame(QString::fromLatin1(c.name), 100).render(solid(100, 100), 1);
        ASSERT_TRUE(rendered);
        // The canvas is 100 + 2 · 100 = 300 pixels square and y grows downward, so (0, 299) is the
        // bottom left corner and (150, 150) lies in the middle of the card.
        expectNear(rendered->pixelColor(0, 299), c.bottomLeft);
        expectNear(rendered->pixelColor(299, 0), c.topRight);
        expectNear(rendered->pixelColor(150, 150), Qt::red);
    }
}

TEST(CapturePresentationRender, PlacesTheCardAtTheMarginWithItsPixelsUnchanged)
{
    QImage noise(100, 60, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noise.height(); ++y) {
        // Alpha is forced to 255, so neither the backdrop nor the shadow can mix into the card,
        // and premultiplied and straight values are the same. Random pixels reveal a shift or a
        // smoothing that a plain colour would hide.
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    }
    for (const bool shadow : {false, true}) {
        const auto rendered = frame(QStringLiteral("Sunset"), 64, 0, shadow).render(noise, 1);
        ASSERT_TRUE(rendered);
        EXPECT_EQ(rendered->size(), QSize(228, 188));
        // The margin at scale 1 is the padding itself, so the card starts at (64, 64).
        const QImage card = rendered->copy(64, 64, 100, 60);
        int differing = 0;
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) differing += card.pixel(x, y) != noise.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST(CapturePresentationRender, RoundsTheCornersSmoothly)
{
    struct Case {
        const char* background;
        double radius;
        QSize size;
        QPoint probe; // inside the image rectangle, relative to it
        bool showsImage;
    };
    // With radius 20 the arc's centre is (20, 20): the corner pixel lies outside, while (10, 10)
    // is about 14 away and inside. Radius 1000 behaves like 50, half the height: (10, 10) is then
    // about 57 from (50, 50) and cut off, while the middle of the top edge still shows. A negative
    // radius leaves the corners square.
    for (const Case& c : {Case{"Transparent", 20, {200, 100}, {0, 0}, false}, Case{"Transparent", 20, {200, 100}, {10, 10}, true},
                          Case{"Transparent", 1000, {200, 100}, {10, 10}, false},
                          Case{"Transparent", 1000, {200, 100}, {100, 0}, true},
                          Case{"Transparent", -3, {200, 100}, {0, 0}, true}, Case{"Paper", 20, {200, 100}, {0, 0}, false}}) {
        SCOPED_TRACE(testing::Message() << c.background << " " << c.radius);
        const auto rendered = frame(QString::fromLatin1(c.background), 10, c.radius).render(solid(c.size.width(), c.size.height()), 1);
        ASSERT_TRUE(rendered);
        // The padding of 10 moves the image rectangle to (10, 10), and the probe is counted from
        // there.
        const QColor probe = rendered->pixelColor(QPoint(10, 10) + c.probe);
        if (c.showsImage) {
            expectNear(probe, Qt::red);
        } else {
            expectNear(probe, rendered->pixelColor(0, 0)); // the backdrop
        }
    }
    // The edge is antialiased: along the corner's diagonal, alpha rises through partial values.
    const auto rendered = frame(QStringLiteral("Transparent"), 10, 40).render(solid(200, 100), 1);
    bool partial = false;
    // With radius 40 the arc crosses the diagonal about 40 · (1 − 0.707) ≈ 12 pixels in, so 20
    // steps pass over the edge.
    for (int i = 0; i < 20; ++i) {
        const int alpha = alphaAt(*rendered, 10 + i, 10 + i);
        partial = partial || (alpha > 0 && alpha < 255);
    }
    EXPECT_TRUE(partial);
}

TEST(CapturePresentationRender, CastsTheShadowDownwardWithScaledOffsetAndReach)
{
    // A white card on a transparent backdrop: the shadow is the only thing with alpha around it.
    for (const double scale : {1.0, 0.5}) {
        SCOPED_TRACE(scale);
        const auto rendered = frame(QStringLiteral("Transparent"), 120, 0, true).render(solid(200, 100, Qt::white), scale);
        ASSERT_TRUE(rendered);
        // At scale 1 the margin is 120 and the card's rows are 120 to 219; at 0.5 they are 60 to
        // 159. The card itself is not scaled, only the margin, the offset and the blur.
        const int m = int(120 * scale);
        const int centre = m + 100;
        const int top = m, bottom = m + 99;
        const int offset = int(8 * scale);

        // The shadow falls downward, so it must be clearly stronger 5 rows below the card than 5
        // rows above it.
        EXPECT_GT(alphaAt(*rendered, centre, bottom + 5), alphaAt(*rendered, centre, top - 5) + 10);
        EXPECT_LE(alphaAt(*rendered, centre, bottom + offset + 1), 82); // black at 0.32 at most
        // Shifted by the offset, the shadow is symmetric about the card.
        for (int k : {offset + 2, offset + 6, offset + 12}) {
            EXPECT_NEAR(alphaAt(*rendered, centre, bottom + offset + k), alphaAt(*rendered, centre, top + offset - k), 2)
                << k;
        }
        // The blur (σ = 14 at scale 1) has faded out by 3σ.
        EXPECT_GT(alphaAt(*rendered, centre, bottom + offset + int(10 * scale)), 15);
        // 46 lies just past 3 · 14 = 42, and at scale 0.5 the probe at 23 lies past 21.
        EXPECT_EQ(alphaAt(*rendered, centre, bottom + offset + int(46 * scale)), 0);
        EXPECT_EQ(alphaAt(*rendered, 0, 0), 0);
    }
    const auto flat = frame(QStringLiteral("Transparent"), 120, 0, false).render(solid(200, 100, Qt::white), 1);
    // This is 11 rows below the card, where the loop above finds a shadow.
    EXPECT_EQ(alphaAt(*flat, 220, 230), 0);

    // Under a translucent card the shadow shows through; under an opaque one only the card is seen.
    const auto glass = frame(QStringLiteral("Transparent"), 120, 0, true).render(solid(200, 100, QColor(255, 255, 255, 100)), 1);
    // The sum comes to about 119, against 100 for the card without a shadow.
    EXPECT_GT(alphaAt(*glass, 220, 170), 100 + 10); // 100 + 0.32 · 100 · (1 − 100/255)
}

TEST(CapturePresentationRender, FillsACustomPictureOnWhite)
{
    QImage picture = solid(100, 50, Qt::red);
    // The temporary painter ends with this statement, so the picture is free to be changed
    // directly on the next line.
    QPainter(&picture).fillRect(50, 0, 50, 50, Qt::blue);
    // Enlarged four times, this pixel covers x from −100 to −96 and falls outside the canvas.
    picture.setPixelColor(0, 0, Qt::transparent);
    CapturePresentation custom = frame(QStringLiteral("Custom image"), 50);
    // "Custom image" without a picture gives no result at all, not a fallback backdrop.
    EXPECT_FALSE(custom.render(solid(100, 100, Qt::green), 1));

    custom.customImage = picture;
    const auto rendered = custom.render(solid(100, 100, Qt::green), 1);
    ASSERT_TRUE(rendered);
    // Covers (−100, 0, 400, 200): the red and blue halves meet at the centre, the sides are cut off.
    expectNear(rendered->pixelColor(40, 190), Qt::red);
    expectNear(rendered->pixelColor(160, 190), Qt::blue);
    // These probes lie 10 pixels either side of the seam at x = 100, where enlarging may blend red
    // and blue, hence the wider tolerance.
    expectNear(rendered->pixelColor(90, 10), Qt::red, 30);
    expectNear(rendered->pixelColor(110, 10), Qt::blue, 30);
    expectNear(rendered->pixelColor(100, 100), Qt::green);

    // White shows where the picture is transparent.
    QImage clear = solid(10, 10, Qt::transparent);
    custom.customImage = clear;
    // (5, 5) lies in the margin of 50, so it shows the backdrop and not the card.
    expectNear(custom.render(solid(100, 100, Qt::green), 1)->pixelColor(5, 5), Qt::white);
}

TEST(BackgroundImages, FillRectCoversTheCanvasCentred)
{
    struct Case {
        QSizeF picture;
        QRectF canvas, expected;
    };
    // The larger of the two ratios wins: for 100 × 50 on 200 × 200 that is max(2, 4) = 4, giving
    // 400 × 200 with x = (200 − 400) / 2 = −100. The canvas origin is added, as the third case
    // shows. A zero or negative side gives an empty rectangle instead of a division by zero.
    for (const Case& c : {Case{{100, 50}, {0, 0, 200, 200}, {-100, 0, 400, 200}},
                          Case{{50, 100}, {0, 0, 200, 200}, {0, -100, 200, 400}},
                          Case{{10, 10}, {20, 30, 40, 40}, {20, 30, 40, 40}},
                          Case{{0, 10}, {0, 0, 200, 200}, {}}, Case{{10, 10}, {0, 0, 0, 200}, {}},
                          Case{{-4, 10}, {0, 0, 200, 200}, {}}}) {
        EXPECT_EQ(BackgroundImages::fillRect(c.picture, c.canvas), c.expected);
    }
}

TEST(BackgroundImages, LoadsBoundedPicturesOrRefusesWithOneSentence)
{
    QTemporaryDir folder;
    const QString text = folder.filePath(QStringLiteral("notes.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // A file that is no picture despite its suffix and a file that does not exist must give the
    // same sentence.
    for (const QString& path : {text, folder.filePath(QStringLiteral("missing.png"))}) {
        try {
            BackgroundImages::load(path);
            ADD_FAILURE() << "loaded " << path.toStdString();
        } catch (const VeskError& error) {
            EXPECT_EQ(error.sentence(), QStringLiteral("Choose a readable PNG, JPEG, HEIC or TIFF background."));
        }
    }

    ImageInput::raiseAllocationLimit();
    QImage large(10000, 5000, QImage::Format_Grayscale8);
    large.fill(90);
    const QString jpeg = folder.filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(large.save(jpeg, "jpeg"));
    // The longer side is brought down to 8,192 and the other follows: 5,000 · 0.8192 = 4,096.
    EXPECT_EQ(BackgroundImages::load(jpeg).size(), QSize(8192, 4096));
    const QString small = folder.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(solid(300, 200).save(small));
    // Pictures within the bound keep their size; they are not enlarged.
    EXPECT_EQ(BackgroundImages::load(small).size(), QSize(300, 200));
}
