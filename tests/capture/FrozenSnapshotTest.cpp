/*
 * Pins down the numbers behind a frozen capture: how a display's frame in points and its scale
 * become a pixel size, when two layouts count as equal, which sets of displays may be frozen, and
 * how a selection in global points is cut from one display's still. The tests build on one
 * another's types: FrozenDisplay values form a list, validate() judges that list, FrozenSnapshot
 * pairs displays with images, and crop() takes a selection that names a display by id. Refusals
 * arrive as VeskError, which errorOf() turns into text to compare.
 */
#include "capture/FrozenDisplayLayout.h"
#include "capture/FrozenSnapshot.h"
#include "library/VeskError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vesk;

namespace {

// An empty result means the action threw nothing, so comparing with QString() asserts acceptance.
// Exceptions other than VeskError pass through and fail the test.
QString errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const VeskError& error) {
        return error.sentence();
    }
    return {};
}

const QString cannotFreeze = QStringLiteral("This display’s dimensions cannot be frozen safely.");

// The size is in pixels, not points: a still for a 20 × 10 point display at scale 2 has to be 40 ×
// 20.
QImage filled(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

TEST(FrozenDisplay, RoundsPixelsAndRefusesUnsafeSizes)
{
    const FrozenDisplay retina(7, QRectF(0, 0, 1512, 982), 2);
    EXPECT_EQ(retina.pixelWidth, 3024);
    EXPECT_EQ(retina.pixelHeight, 1964);
    const FrozenDisplay half(1, QRectF(0, 0, 100.25, 10.5), 2);  // 200.5 and 21 pixels: halves away from zero
    EXPECT_EQ(half.pixelWidth, 201);
    EXPECT_EQ(half.pixelHeight, 21);
    // 16000 × 2 = 32000 pixels is still accepted; the 16000.5-point row below comes to 32001 and
    // is refused.
    EXPECT_EQ(FrozenDisplay(1, QRectF(0, 0, 16000, 1), 2).pixelWidth, 32000);

    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a plain "less than or equal to zero" check would let
    // it through. The rows put it in both the position and the scale.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        QRectF frame;
        double scale;
    } refused[] = {
        {QRectF(0, 0, 0, 10), 1},           {QRectF(0, 0, 10, -1), 1},   {QRectF(nan, 0, 10, 10), 1},
        {QRectF(0, inf, 10, 10), 1},        {QRectF(0, 0, 10, 10), 0},   {QRectF(0, 0, 10, 10), nan},
        {QRectF(0, 0, 10, 10), -2},         {QRectF(0, 0, 16000.5, 1), 2}, {QRectF(0, 0, 0.4, 10), 2},
    };
    // The last row is 0.4 × 2 = 0.8 pixels wide. It is refused although 0.8 would round to 1, so
    // the rounded size alone does not decide.
    for (const auto& c : refused) {
        EXPECT_EQ(errorOf([&] { FrozenDisplay(1, c.frame, c.scale); }), cannotFreeze) << c.frame.x() << " " << c.scale;
    }
}

TEST(FrozenDisplayLayout, MatchesIgnoresOrderButNotAnyField)
{
    const FrozenDisplay a(1, QRectF(0, 0, 1512, 982), 2);
    const FrozenDisplay b(2, QRectF(-1920, 0, 1920, 1080), 1);
    EXPECT_TRUE(FrozenDisplayLayout::matches({}, {}));
    EXPECT_TRUE(FrozenDisplayLayout::matches({a, b}, {b, a}));
    EXPECT_FALSE(FrozenDisplayLayout::matches({a, b}, {a}));
    // A ten-thousandth of a point is already a different layout.
    EXPECT_FALSE(FrozenDisplayLayout::matches({a}, {FrozenDisplay(1, QRectF(0, 0.0001, 1512, 982), 2)}));
    EXPECT_FALSE(FrozenDisplayLayout::matches({a}, {FrozenDisplay(1, QRectF(0, 0, 1512, 982), 1)}));
    EXPECT_FALSE(FrozenDisplayLayout::matches({a}, {FrozenDisplay(3, QRectF(0, 0, 1512, 982), 2)}));
}

TEST(FrozenSnapshot, ValidatesCountIdsAndTheMegapixelLimit)
{
    EXPECT_EQ(errorOf([] { FrozenSnapshot::validate({}); }), QStringLiteral("No display is available to freeze."));
    const FrozenDisplay one(1, QRectF(0, 0, 10, 10), 1);
    // The two frames lie side by side without overlapping, so the repeated id is what gets
    // refused.
    EXPECT_EQ(errorOf([&] { FrozenSnapshot::validate({one, FrozenDisplay(1, QRectF(10, 0, 10, 10), 1)}); }),
              QStringLiteral("The display list changed. Try freezing again."));

    // 6016 × 3384 pixels each: five together pass, six do not.
    QList<FrozenDisplay> big;
    // One display has 20,358,144 pixels: five make 101,790,720 and six make 122,148,864, on either
    // side of the limit.
    for (quint32 id = 1; id <= 6; ++id) big.append(FrozenDisplay(id, QRectF(3008.0 * id, 0, 3008, 1692), 2));
    EXPECT_EQ(errorOf([&] { FrozenSnapshot::validate(big.mid(0, 5)); }), QString());
    EXPECT_EQ(errorOf([&] { FrozenSnapshot::validate(big); }),
              QStringLiteral("These displays exceed the 120-megapixel freeze limit. Reduce their resolution or "
                             "disconnect a display, then try again."));

    // Exactly 120,000,000 pixels is allowed, one more is not.
    const FrozenDisplay exact(1, QRectF(0, 0, 12000, 10000), 1);
    EXPECT_EQ(errorOf([&] { FrozenSnapshot::validate({exact}); }), QString());
    EXPECT_NE(errorOf([&] { FrozenSnapshot::validate({exact, FrozenDisplay(2, QRectF(0, 0, 1, 1), 1)}); }), QString());
}

TEST(FrozenSnapshot, RefusesAStillOfTheWrongSize)
{
    const FrozenDisplay display(1, QRectF(0, 0, 20, 10), 2);
    EXPECT_NO_THROW(FrozenSnapshot({{display, filled(40, 20, Qt::red)}}));
    // One row too many is enough: 10 points at scale 2 must give exactly 20 rows.
    EXPECT_EQ(errorOf([&] { FrozenSnapshot({{display, filled(40, 21, Qt::red)}}); }),
              QStringLiteral("A display changed resolution while freezing. Try again."));
}

TEST(FrozenSnapshot, CropsInsideOneDisplayAtItsOwnResolution)
{
    const FrozenDisplay main(1, QRectF(0, 0, 200, 100), 2);
    const FrozenDisplay left(2, QRectF(-100, 0, 100, 100), 1);
    QImage still = filled(400, 200, Qt::white);
    // A single red pixel marks where the crop below must begin: 10.25 × 2 = 20.5, which rounds to
    // column 21. Starting at column 20 would show white instead.
    still.setPixelColor(21, 0, Qt::red);
    const FrozenSnapshot snapshot({{main, still}, {left, filled(100, 100, Qt::blue)}});

    const QImage cut = snapshot.crop({1, QRectF(10.25, 0, 100, 50)});
    EXPECT_EQ(cut.size(), QSize(200, 100));  // pixels (21, 0, 200, 100)
    EXPECT_EQ(cut.pixelColor(0, 0), QColor(Qt::red));
    // Selections are in global points, so x = -100 is column 0 of the left display's still.
    EXPECT_EQ(snapshot.crop({2, QRectF(-100, 0, 100, 100)}).pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(snapshot.crop({1, QRectF(0, 0, 200, 100)}).size(), QSize(400, 200));

    const QString outside = QStringLiteral("Select an area entirely inside one frozen display.");
    const QString tooSmall = QStringLiteral("The selected area is too small. Select at least one display pixel.");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        FrozenSelection selection;
        QString error;
    } refused[] = {
        {{3, QRectF(0, 0, 10, 10)}, QStringLiteral("The selected display was not frozen. Try again.")},
        {{1, QRectF(-10, 0, 20, 10)}, outside},  // straddles the two displays
        {{2, QRectF(-10, 0, 20, 10)}, outside},
        {{1, QRectF(190, 90, 20, 20)}, outside},
        {{1, QRectF(0, 0, 0, 10)}, outside},
        {{1, QRectF(nan, 0, 10, 10)}, outside},
        {{1, QRectF(5, 5, 0.2, 0.2)}, tooSmall},
    };
    // The 0.2-point selection runs from 10 to 10.4 pixels, and both edges round to 10, leaving
    // nothing to cut. A width of exactly zero gets the "outside" sentence instead.
    for (const auto& c : refused) {
        EXPECT_EQ(errorOf([&] { snapshot.crop(c.selection); }), c.error) << c.selection.rect.x();
    }
}
