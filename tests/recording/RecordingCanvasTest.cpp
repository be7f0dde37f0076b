/*
 * Checks the arithmetic that places a recording on a framed canvas, and the JSON form and colours
 * of the options that drive it. Most cases go through framing(), which builds an options value
 * that the geometry takes together with a source size; size(), content() and radius() are then
 * compared with numbers worked out by hand. Bad input is expected to surface as an exception,
 * whose sentence errorSentence() hands back as text, with an empty string meaning that nothing was
 * thrown. The options are also encoded to text and read back, to pin key order, spelling and which
 * errors belong to decoding rather than to geometry.
 */
#include "recording/edit/RecordingCanvasGeometry.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::notANumber;
using vesk::test::errorSentence;

namespace {

// Fixes the background at midnight and the shadow on, since neither changes the expected numbers.
// The return is positional, so reordering the fields of RecordingCanvasOptions would break it or
// silently swap padding and corners.
RecordingCanvasOptions framing(bool enabled, RecordingCanvasFormat format, double padding, double corners)
{
    return {enabled, format, RecordingCanvasBackground::midnight, padding, corners, true};
}

} // namespace

// Each row is a full worked example, so a change to rounding, the size cap or the unit of padding
// shows up as a number here. Padding is a share of the canvas's shorter side, while the corner
// radius is a share of the shorter side of the placed picture.
TEST(RecordingCanvasGeometry, WorkedLayouts)
{
    using F = RecordingCanvasFormat;
    struct Case {
        QSizeF source;
        RecordingCanvasOptions options;
        // Canvas size in whole pixels. Framed sizes are even, but an unframed odd source keeps its
        // size, as 1081x721 does.
        QSizeF size;
        // Where the picture lands: centred, in the source's proportions, and not enlarged beyond
        // the source, so 2x2 stays 2x2 on a 32x18 canvas.
        QRectF content;
        double radius;
    };
    // First row traced: 1080 * 0.08 = 86.4 is added on every side, giving 2092.8x1252.8, which
    // goes down to the even 2092x1252. The margin is then taken again from the rounded canvas:
    // 1252 * 0.08 = 100.16, leaving a height of 1051.68 and, at 16:9, a width of 1869.6533.
    // Centring gives x = (2092 - 1869.6533) / 2 = 111.1733, and the radius is 1051.68 * 0.025 =
    // 26.292. The 5000x3000 row shows the cap: the longer side becomes 3840, and the shorter
    // follows as 3000 * 0.768 = 2304.
    const Case cases[] = {
        {{1920, 1080}, framing(true, F::original, 0.08, 0.025), {2092, 1252},
         {111.1733, 100.16, 1869.6533, 1051.68}, 26.292},
        {{1920, 1080}, framing(true, F::wide, 0.08, 0.025), {1920, 1080}, {153.6, 86.4, 1612.8, 907.2}, 22.68},
        {{1920, 1080}, framing(true, F::square, 0.08, 0.025), {1920, 1920}, {153.6, 506.4, 1612.8, 907.2}, 22.68},
        {{1920, 1080}, framing(true, F::portrait, 0.08, 0.025), {1080, 1920}, {86.4, 704.85, 907.2, 510.3}, 12.7575},
        {{2, 2}, framing(true, F::wide, 0, 0), {32, 18}, {15, 8, 2, 2}, 0},
        {{2, 2}, framing(true, F::portrait, 0, 0), {18, 32}, {8, 15, 2, 2}, 0},
        {{2, 2}, framing(true, F::square, 0.18, 0.12), {2, 2}, {0.36, 0.36, 1.28, 1.28}, 0.1536},
        {{5000, 3000}, framing(true, F::original, 0, 0), {3840, 2304}, {0, 0, 3840, 2304}, 0},
        {{1081, 721}, framing(true, F::original, 0, 0), {1080, 720}, {0.2497, 0, 1079.5007, 720}, 0},
        {{1081, 721}, framing(false, F::wide, 0.08, 0.025), {1081, 721}, {0, 0, 1081, 721}, 0},
        {{3024, 1964}, framing(true, F::original, 0.18, 0.12), {3730, 2670},
         {549.4676, 480.6, 2631.0648, 1708.8}, 205.056},
        // A portrait recording on a wide canvas: the unit comes from its longer side.
        {{1080, 1920}, framing(true, F::wide, 0.08, 0.025), {1920, 1080}, {704.85, 86.4, 510.3, 907.2}, 12.7575},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " "
                                        << toText(c.options.format).toStdString() << " on " << c.options.enabled);
        const RecordingCanvasGeometry geometry(c.source, c.options);
        // The canvas size is compared exactly because it must be whole pixels; the placement below
        // is fractional and allows for the four decimals written in the table.
        EXPECT_EQ(geometry.size().width(), c.size.width());
        EXPECT_EQ(geometry.size().height(), c.size.height());
        EXPECT_NEAR(geometry.content().x(), c.content.x(), 1e-4);
        EXPECT_NEAR(geometry.content().y(), c.content.y(), 1e-4);
        EXPECT_NEAR(geometry.content().width(), c.content.width(), 1e-4);
        EXPECT_NEAR(geometry.content().height(), c.content.height(), 1e-4);
        EXPECT_NEAR(geometry.radius(), c.radius, 1e-4);
    }
}

// The same rows run with framing off and on, because the settings are checked even when an
// unframed canvas would not use them. A stored bad value therefore fails at once, not later when
// somebody switches the frame on.
TEST(RecordingCanvasGeometry, RefusesBadSizesAndSettingsEvenUnframed)
{
    struct Case {
        QSizeF source;
        double padding;
        double corners;
        bool valid;
    };
    // The rows sit on both sides of each limit: padding 0.18 passes and 0.19 fails, corners 0.12
    // pass and 0.13 fail, a side of 16384 passes and 20000 fails, a side of 2 passes and 1 fails.
    // Negative zero counts as zero.
    const Case cases[] = {
        {{1920, 1080}, 0.18, 0.12, true},
        {{1920, 1080}, -0.0, 0, true},
        {{1920, 1080}, 0.19, 0.025, false},
        {{1920, 1080}, 0.08, 0.13, false},
        {{1920, 1080}, notANumber, 0.025, false},
        {{1920, 1080}, 0.08, -0.01, false},
        {{1, 100}, 0.08, 0.025, false},
        {{20000, 1000}, 0.08, 0.025, false},
        {{16384, 2}, 0.08, 0.025, true},
        {{notANumber, 1000}, 0.08, 0.025, false},
        {{0, 0}, 0.08, 0.025, false},
    };
    for (bool enabled : {false, true}) {
        for (const auto& c : cases) {
            const QString sentence = errorSentence([&] {
                const auto options = framing(enabled, RecordingCanvasFormat::original, c.padding, c.corners);
                RecordingCanvasGeometry(c.source, options);
            });
            EXPECT_EQ(sentence, c.valid ? QString() : RecordingCanvasGeometry::invalidSentence())
                << c.source.width() << "x" << c.source.height() << " padding " << c.padding << " corners "
                << c.corners << " framed " << enabled;
        }
    }
}

TEST(RecordingCanvasGeometry, EqualityIsExact)
{
    const auto options = framing(true, RecordingCanvasFormat::original, 0.08, 0.025);
    EXPECT_EQ(RecordingCanvasGeometry({1920, 1080}, options), RecordingCanvasGeometry({1920, 1080}, options));
    // The extra millionth of a pixel disappears in the rounded canvas size, so equality has to
    // look at more than size().
    EXPECT_FALSE(RecordingCanvasGeometry({1920, 1080}, options)
                 == RecordingCanvasGeometry({1920.000001, 1080}, options));

    auto other = options;
    other.shadow = false;
    EXPECT_NE(options, other);
}

TEST(RecordingCanvasOptions, CodingAndCaseNames)
{
    const RecordingCanvasOptions options = framing(true, RecordingCanvasFormat::portrait, 0.12, 0.05);
    const QByteArray text = Json::encode(options.toJson());
    // The text is compared whole, so the order of the keys is part of the stored form as well as
    // their names.
    EXPECT_EQ(text, QByteArray(R"({"enabled":true,"format":"portrait","background":"midnight","padding":0.12,)"
                               R"("corners":0.05,"shadow":true})"));
    EXPECT_EQ(RecordingCanvasOptions::fromJson(Json::parseOrdered(text, "test")), options);

    Json::Ordered unknown = options.toJson();
    // Names are matched with their case: "wide" is a format, "Wide" is an error and does not fall
    // back to a default.
    unknown["format"] = "Wide";
    EXPECT_THROW(RecordingCanvasOptions::fromJson(unknown), VeskError);
    Json::Ordered missing = options.toJson();
    missing.erase("shadow");
    EXPECT_THROW(RecordingCanvasOptions::fromJson(missing), VeskError);
    // Out-of-range values are read as stored; the geometry refuses them.
    Json::Ordered wide = options.toJson();
    wide["padding"] = 0.5;
    EXPECT_EQ(RecordingCanvasOptions::fromJson(wide).padding, 0.5);

    EXPECT_EQ(recordingCanvasBackgroundFromText("sunset"), RecordingCanvasBackground::sunset);
    EXPECT_FALSE(recordingCanvasBackgroundFromText("Sunset"));
    EXPECT_EQ(Json::encode(options.toJson()).contains("NaN"), false);
    auto broken = options;
    // NaN has no JSON form, so encoding must throw rather than write a file that cannot be read
    // back.
    broken.padding = notANumber;
    EXPECT_THROW(Json::encode(broken.toJson()), VeskError);
}

TEST(RecordingCanvasBackground, GradientColours)
{
    const auto mint = colors(RecordingCanvasBackground::mint);
    EXPECT_NEAR(mint[0].redF(), 0.83, 1e-4);
    EXPECT_NEAR(mint[1].greenF(), 0.76, 1e-4);
    const auto sunset = colors(RecordingCanvasBackground::sunset);
    EXPECT_NEAR(sunset[0].redF(), 1.0, 1e-4);
    EXPECT_NEAR(sunset[1].blueF(), 0.48, 1e-4);
    for (const auto background : recordingCanvasBackgrounds) {
        // Every stop has to be opaque, or whatever lies behind the canvas would show through the
        // gradient.
        for (const QColor& colour : colors(background)) EXPECT_EQ(colour.alphaF(), 1.0);
    }
}
