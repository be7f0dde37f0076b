#include "recording/edit/RecordingCanvasComposition.h"
#include "recording/edit/RecordingCanvasCompositor.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/MediaFixture.h"
#include "support/SolidImage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <mutex>

namespace vesk {
namespace {

using test::errorSentence;

// The pointer resting as a dot at the centre of a 10-second recording kept whole.
RecordingPointerPlan centredDot()
{
    RecordingPointerTrack track;
    track.duration = 10;
    RecordingPointerSection section;
    section.start = 0;
    section.end = 10;
    section.scale = 1;
    section.samples = {{0, 0.5, 0.5, true}};
    track.sections = {section};
    return RecordingPointerPlan(track, {true, 1.0, false, false, RecordingPointerOptions::Style::dot},
                                RecordingEdits(10, 30, {test::kept(0, 10)}));
}

RecordingZoomPlan centredZoom(double scale)
{
    RecordingZoomClip clip;
    clip.start = 0;
    clip.end = 10;
    clip.scale = scale;
    clip.ramp = 0.1;
    RecordingZoomFocus centre;
    centre.time = 0;
    clip.focus = {centre};
    return RecordingZoomPlan(RecordingZoomTrack{true, {clip}}, RecordingEdits(10, 30, {test::kept(0, 10)}));
}

RecordingCanvasOptions framedWith(double padding, bool shadow = true)
{
    RecordingCanvasOptions options;
    options.enabled = true;
    options.padding = padding;
    options.corners = 0.05;
    options.shadow = shadow;
    return options;
}

int pixelsUnlike(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) count += image.pixelColor(x, y) != colour ? 1 : 0;
    }
    return count;
}

void expectNear(QColor actual, QColor expected, int tolerance, const char* where)
{
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << where;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << where;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << where;
}

TEST(RecordingCanvasComposition, ChecksFramingFirstAndBuildsNothingWithoutWork)
{
    // An empty composition has no video: reaching it would throw, so these return before looking.
    const media::Composition nothing;
    EXPECT_FALSE(RecordingCanvasComposition::make(nothing, RecordingCanvasOptions{}, std::nullopt, std::nullopt));
    RecordingZoomTrack off{false, centredZoom(2).track().clips};
    const RecordingZoomPlan disabled(off, RecordingEdits(10, 30, {test::kept(0, 10)}));
    const RecordingZoomPlan empty(RecordingZoomTrack{true, {}}, RecordingEdits(10, 30, {test::kept(0, 10)}));
    EXPECT_FALSE(RecordingCanvasComposition::make(nothing, RecordingCanvasOptions{}, std::nullopt, disabled));
    EXPECT_FALSE(RecordingCanvasComposition::make(nothing, RecordingCanvasOptions{}, std::nullopt, empty));

    for (const auto& [padding, corners] : std::vector<std::pair<double, double>>{
             {0.2, 0.02}, {test::notANumber, 0.02}, {0.08, -0.01}, {0.08, test::infinity}}) {
        RecordingCanvasOptions options;
        options.padding = padding;
        options.corners = corners;
        EXPECT_EQ(errorSentence([&] { RecordingCanvasComposition::make(nothing, options, centredDot(), std::nullopt); }),
                  RecordingCanvasComposition::invalidSettingsSentence())
            << padding << " " << corners;
    }
    EXPECT_EQ(errorSentence([&] { RecordingCanvasComposition::make(nothing, framedWith(0.08), std::nullopt, std::nullopt); }),
              QStringLiteral("This file has no video track."));
}

TEST(RecordingCanvasComposition, RenderSizeIsTheUprightSizeAndFramesFollowTheRate)
{
    QTemporaryDir dir;
    struct Case {
        double rate;
        int rotation;
        qint64 ticks;
        QSize size;
    };
    for (const Case& c : {Case{24, 0, 2500, {160, 96}}, Case{29.97, 90, 2002, {96, 160}}, Case{120, 0, 1000, {160, 96}}}) {
        test::MediaFixture fixture;
        fixture.frameRate = c.rate;
        fixture.frames = 3;
        fixture.rotation = c.rotation;
        const auto asset = media::Asset::probe(fixture.write(dir.filePath(QStringLiteral("r%1.mp4").arg(c.rate))));
        const auto made = RecordingCanvasComposition::make(media::Composition::whole(asset), RecordingCanvasOptions{},
                                                           centredDot(), std::nullopt);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->frameDuration(), media::Time(c.ticks, 60000)) << c.rate;
        EXPECT_EQ(made->renderSize(), c.size) << c.rate;
    }
}

TEST(RecordingCanvasRenderer, DrawsTheGradientAndTheVideoInItsRoundedRectangle)
{
    // 200 × 100 with padding 0.1: a 220 × 120 canvas, the video 192 × 96 at (14, 12).
    const RecordingCanvasOptions options = framedWith(0.1, false);
    const RecordingCanvasGeometry geometry(QSizeF(200, 100), options);
    ASSERT_EQ(geometry.size(), QSizeF(220, 120));
    const QImage framed = RecordingCanvasRenderer(options, geometry).compose(test::solid(200, 100, Qt::red));
    ASSERT_EQ(framed.size(), QSize(220, 120));
    const auto [first, second] = colors(options.background);
    expectNear(framed.pixelColor(0, 0), first, 2, "top-left");
    expectNear(framed.pixelColor(219, 119), second, 3, "bottom-right");
    expectNear(framed.pixelColor(110, 60), Qt::red, 0, "centre");
    expectNear(framed.pixelColor(15, 60), Qt::red, 0, "left edge of the video");
    // The rounded corner of the video (radius 4.8) shows the background.
    EXPECT_NE(framed.pixelColor(14, 12), QColor(Qt::red));

    // Framing off hands the frame back as it is.
    const QImage frame = test::solid(50, 30, Qt::blue);
    EXPECT_EQ(RecordingCanvasRenderer(RecordingCanvasOptions{}, RecordingCanvasGeometry(QSizeF(50, 30), {})).compose(frame), frame);
}

TEST(RecordingCanvasRenderer, CastsAShadowOnlyWithPadding)
{
    const RecordingCanvasGeometry padded(QSizeF(200, 100), framedWith(0.1));
    const QImage shaded = RecordingCanvasRenderer(framedWith(0.1), padded).background();
    const QImage plain = RecordingCanvasRenderer(framedWith(0.1, false), padded).background();
    // Just under the video (its bottom edge at 108) the shadow darkens the gradient.
    EXPECT_LT(shaded.pixelColor(110, 110).lightness(), plain.pixelColor(110, 110).lightness() - 10);
    EXPECT_EQ(shaded.pixelColor(1, 1), plain.pixelColor(1, 1));

    const RecordingCanvasGeometry tight(QSizeF(200, 100), framedWith(0));
    EXPECT_EQ(RecordingCanvasRenderer(framedWith(0), tight).background(), RecordingCanvasRenderer(framedWith(0, false), tight).background());
}

TEST(RecordingCanvasInstruction, DrawsTheCursorBeforeTheZoomSoItIsEnlarged)
{
    const RecordingCanvasOptions off;
    const RecordingCanvasGeometry geometry(QSizeF(200, 200), off);
    const RecordingCanvasInstruction plain(media::Time(10, 1), off, geometry, centredDot(), std::nullopt);
    const RecordingCanvasInstruction zoomed(media::Time(10, 1), off, geometry, centredDot(), centredZoom(2));
    EXPECT_TRUE(zoomed.containsTweening());
    const int dot = pixelsUnlike(plain.render(test::solid(200, 200, Qt::blue), 5), Qt::blue);
    const int enlarged = pixelsUnlike(zoomed.render(test::solid(200, 200, Qt::blue), 5), Qt::blue);
    ASSERT_GT(dot, 40);
    EXPECT_GT(enlarged, 3 * dot);
    EXPECT_LT(enlarged, 6 * dot);

    // Framed, the zoom window fills the content rectangle: the same enlarged dot at the canvas's centre.
    const RecordingCanvasGeometry framedGeometry(QSizeF(200, 200), framedWith(0.1));
    const RecordingCanvasInstruction framed(media::Time(10, 1), framedWith(0.1), framedGeometry, centredDot(), centredZoom(2));
    const QImage canvas = framed.render(test::solid(200, 200, Qt::blue), 5);
    // 240 × 240 with the video at 0.96 scale: the dot's white disc of 3.5 px reaches 6.7 px, its black ring 9.6.
    const int middle = canvas.width() / 2;
    EXPECT_GT(canvas.pixelColor(middle + 3, middle).lightness(), 200);
    EXPECT_LT(canvas.pixelColor(middle + 8, middle).lightness(), 40);
    EXPECT_EQ(canvas.pixelColor(middle + 14, middle), QColor(Qt::blue));
}

TEST(RecordingCanvasCompositor, CancelAllDropsTheFrameBeingDrawnAndDrawsLaterRequests)
{
    const RecordingCanvasOptions off;
    auto instruction = std::make_shared<const RecordingCanvasInstruction>(
        media::Time(10, 1), off, RecordingCanvasGeometry(QSizeF(200, 200), off), centredDot(), std::nullopt);

    std::mutex mutex;
    std::vector<QString> outcomes;
    const auto record = [&](QImage frame, std::exception_ptr error) {
        QString outcome = QStringLiteral("drawn");
        try {
            if (error) std::rethrow_exception(error);
        } catch (const CancellationError&) {
            outcome = QStringLiteral("cancelled");
        } catch (const VeskError& failure) {
            outcome = failure.sentence();
        }
        if (!error && frame.size() != QSize(200, 200)) outcome = QStringLiteral("wrong size");
        const std::lock_guard lock(mutex);
        outcomes.push_back(outcome);
    };
    std::promise<void> started;
    std::promise<void> done;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        RecordingCanvasCompositor compositor(instruction);
        compositor.startRequest({1, [&] {
                                     started.set_value();
                                     released.wait();
                                     return test::solid(200, 200, Qt::blue);
                                 },
                                 record});
        compositor.startRequest({2, [] { return test::solid(200, 200, Qt::blue); }, record});
        started.get_future().wait();
        compositor.cancelAllPendingRequests();
        compositor.startRequest({3, [] { return test::solid(200, 200, Qt::blue); }, record});
        compositor.startRequest({4, [] { return QImage(); },
                                 [&](QImage frame, std::exception_ptr error) {
                                     record(std::move(frame), error);
                                     done.set_value();
                                 }});
        release.set_value();
        done.get_future().wait();
    }
    EXPECT_EQ(outcomes, (std::vector<QString>{QStringLiteral("cancelled"), QStringLiteral("cancelled"), QStringLiteral("drawn"),
                                              RecordingCanvasCompositor::failedSentence()}));
}

} // namespace
} // namespace vesk
