/*
 * Checks how RecordingGIFOptions::validate turns a length and picture size into a frame count, or
 * refuses them with one of two sentences. One sentence is for values outside the permitted
 * settings, the other for settings that are fine on their own but together need too many pixels.
 * The accepted and refused tables meet at the limits, so a changed bound or rounding shows up in
 * one of them.
 */
#include "recording/edit/RecordingGIFOptions.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::notANumber;
using vesk::test::errorSentence;

TEST(RecordingGIFOptions, FrameCountsWithinTheLimits)
{
    struct Case {
        std::int64_t edge, fps;
        double length;
        QSizeF dimensions;
        std::int64_t frames;
    };
    // Frames are length times rate, rounded up: 0.25 s at 15 fps is 3.75, so 4. The 800 × 800 case
    // is not enlarged to 960 and reaches exactly 800 × 800 × 250 = 160,000,000 pixels, which is
    // still accepted.
    const Case cases[] = {
        {960, 10, 30, {1920, 1080}, 300},
        {960, 20, 15, {1920, 1080}, 300},
        {480, 20, 30, {1920, 1080}, 600},
        {960, 10, 25, {800, 800}, 250},
        {960, 5, 0.01, {800, 600}, 1},
        {480, 15, 0.25, {1000, 333}, 4},
        // A frame-snapped range of 69 frames at 30 fps is 23 frames at 10 fps, not 24.
        {960, 10, 70.0 / 30 - 1.0 / 30, {1920, 1080}, 23},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((RecordingGIFOptions{c.edge, c.fps}.validate(c.length, c.dimensions)), c.frames)
            << c.edge << " px, " << c.fps << " fps, " << c.length << " s";
    }
}

TEST(RecordingGIFOptions, Refusals)
{
    struct Case {
        std::int64_t edge, fps;
        double length;
        QSizeF dimensions;
        QString sentence;
    };
    const QString settings = RecordingGIFOptions::settingsSentence();
    const QString budget = RecordingGIFOptions::budgetSentence();
    // Edges and rates must be among the offered values, so 600 and 12 fail. The last two cases
    // exceed only the pixel total: 960 × 540 × 450 is 233,280,000, and 25.05 s needs a 251st
    // frame, giving 160,640,000.
    const Case cases[] = {
        {960, 10, 30.0000001, {1920, 1080}, settings},
        {600, 10, 5, {1920, 1080}, settings},
        {960, 12, 5, {1920, 1080}, settings},
        {960, 25, 5, {1920, 1080}, settings},
        {960, -10, 5, {1920, 1080}, settings},
        {960, 10, 0, {1920, 1080}, settings},
        {960, 10, -0.0, {1920, 1080}, settings},
        {960, 10, notANumber, {1920, 1080}, settings},
        {960, 10, 5, {0, 1080}, settings},
        {960, 10, 5, {1920, notANumber}, settings},
        {960, 15, 30, {1920, 1080}, budget},
        {960, 10, 25.05, {800, 800}, budget},
    };
    for (const auto& c : cases) {
        const RecordingGIFOptions options{c.edge, c.fps};
        EXPECT_EQ(errorSentence([&] { options.validate(c.length, c.dimensions); }), c.sentence)
            << c.edge << " px, " << c.fps << " fps, " << c.length << " s, " << c.dimensions.width() << "x"
            << c.dimensions.height();
    }
}

TEST(RecordingGIFOptions, ScaledRowsRoundUp)
{
    // 1000 × 333 at 480: 159.84 rows count as 160, so 480 × 160 × frames must fit.
    const double frames = 160'000'000.0 / (480 * 160);
    EXPECT_EQ((RecordingGIFOptions{480, 20}.validate(30, {1000, 333})), 600);
    EXPECT_LT(600, frames);
    // The exact lists are pinned, so offering another size or rate means changing this test too.
    EXPECT_EQ(RecordingGIFOptions::sizes, (std::array<std::int64_t, 3>{480, 720, 960}));
    EXPECT_EQ(RecordingGIFOptions::rates, (std::array<std::int64_t, 4>{5, 10, 15, 20}));
}
