/*
 * Checks how a recording's cursor, zoom and framing are drawn onto its video, from refused
 * settings through single pictures to exported files and cancelled requests. Small builders supply
 * a dot, a zoom and framing options that the tests share, so their expected pixels depend on the
 * values set there. Solid frames are used where a pixel can be predicted exactly, and moving
 * ripples where two exports of one recording are compared with a tolerance. The compositor test
 * steers the moment of cancellation with promises, so the order of its calls matters.
 */
#include "recording/edit/RecordingCanvasComposition.h"
#include "recording/edit/RecordingCanvasCompositor.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "platform/media/VideoWriter.h"
#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/MediaFixture.h"
#include "support/SolidImage.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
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
    // One sample at time 0 stands for the whole recording: the tests draw at 5 seconds and still
    // expect the dot at the middle, 0.5 of the width and height.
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
    // With a ramp of 0.1 in a clip of 10 seconds, a frame drawn at 5 seconds is far from both ends
    // and shows the full scale.
    clip.ramp = 0.1;
    RecordingZoomFocus centre;
    centre.time = 0;
    // The focus keeps its default position, and the framed check further down relies on that being
    // the middle of the picture.
    clip.focus = {centre};
    return RecordingZoomPlan(RecordingZoomTrack{true, {clip}}, RecordingEdits(10, 30, {test::kept(0, 10)}));
}

RecordingCanvasOptions framedWith(double padding, bool shadow = true)
{
    // Padding is a share of the shorter side, added on both sides: 0.1 of a 200 × 100 video adds
    // 10 pixels to each edge. Corners work the same way on the fitted video, so 0.05 of 96 gives a
    // radius of 4.8.
    RecordingCanvasOptions options;
    options.enabled = true;
    options.padding = padding;
    options.corners = 0.05;
    options.shadow = shadow;
    return options;
}

int pixelsUnlike(const QImage& image, QColor colour)
{
    // The comparison is exact, so a softened edge pixel counts too. That suits solid frames, where
    // whatever was not drawn over keeps its colour to the last bit.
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
    // The clips are those of a working zoom, so the flag alone is what leaves nothing to do here;
    // the empty plan below is the reverse, switched on but without clips.
    RecordingZoomTrack off{false, centredZoom(2).track().clips};
    const RecordingZoomPlan disabled(off, RecordingEdits(10, 30, {test::kept(0, 10)}));
    const RecordingZoomPlan empty(RecordingZoomTrack{true, {}}, RecordingEdits(10, 30, {test::kept(0, 10)}));
    EXPECT_FALSE(RecordingCanvasComposition::make(nothing, RecordingCanvasOptions{}, std::nullopt, disabled));
    EXPECT_FALSE(RecordingCanvasComposition::make(nothing, RecordingCanvasOptions{}, std::nullopt, empty));

    // Each pair spoils one value and keeps the other acceptable, so a check missing for either
    // setting shows up. Not-a-number needs a case of its own because it compares false with both
    // ends of a range.
    for (const auto& [padding, corners] : std::vector<std::pair<double, double>>{
             {0.2, 0.02}, {test::notANumber, 0.02}, {0.08, -0.01}, {0.08, test::infinity}}) {
        RecordingCanvasOptions options;
        options.padding = padding;
        options.corners = corners;
        // The dot gives the composition work to do while framing stays off, so bad settings must
        // be refused even when no frame would be drawn around the video.
        EXPECT_EQ(errorSentence([&] { RecordingCanvasComposition::make(nothing, options, centredDot(), std::nullopt); }),
                  RecordingCanvasComposition::invalidSettingsSentence())
            << padding << " " << corners;
    }
    // With acceptable settings the same empty composition gets past the first check and fails on
    // its missing video, which confirms the order of the two.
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
    // Ticks are sixtieths of a millisecond-thousandth: 60000 / 24 is 2500, and 60000 / 29.97 is
    // 2002 after rounding. At 120 fps the quotient would be 500, but 1000 is expected, so frames
    // come no faster than 60 per second. The quarter turn swaps width and height.
    for (const Case& c : {Case{24, 0, 2500, {160, 96}}, Case{29.97, 90, 2002, {96, 160}}, Case{120, 0, 1000, {160, 96}}}) {
        test::MediaFixture fixture;
        fixture.frameRate = c.rate;
        fixture.frames = 3;
        fixture.rotation = c.rotation;
        const auto asset = media::Asset::probe(fixture.write(dir.filePath(QStringLiteral("r%1.mp4").arg(c.rate))));
        // Framing is off and the dot is the sole reason for a composition, so the render size has
        // no padding in it and equals the upright video.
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
    // The gradient has already moved slightly away from its end colours at the outermost pixels,
    // hence the small tolerances; the video's own pixels below must match exactly.
    expectNear(framed.pixelColor(0, 0), first, 2, "top-left");
    expectNear(framed.pixelColor(219, 119), second, 3, "bottom-right");
    expectNear(framed.pixelColor(110, 60), Qt::red, 0, "centre");
    // The video starts at x = 14, so x = 15 lies just inside its straight left edge, halfway down
    // and well away from the rounding.
    expectNear(framed.pixelColor(15, 60), Qt::red, 0, "left edge of the video");
    // The rounded corner of the video (radius 4.8) shows the background.
    EXPECT_NE(framed.pixelColor(14, 12), QColor(Qt::red));

    // Framing off hands the frame back as it is.
    const QImage frame = test::solid(50, 30, Qt::blue);
    EXPECT_EQ(RecordingCanvasRenderer(RecordingCanvasOptions{}, RecordingCanvasGeometry(QSizeF(50, 30), {})).compose(frame), frame);
}

TEST(RecordingCanvasRenderer, CastsAShadowOnlyWithPadding)
{
    // Both backgrounds share one geometry, so the shadow flag is the one thing that can make them
    // differ.
    const RecordingCanvasGeometry padded(QSizeF(200, 100), framedWith(0.1));
    const QImage shaded = RecordingCanvasRenderer(framedWith(0.1), padded).background();
    const QImage plain = RecordingCanvasRenderer(framedWith(0.1, false), padded).background();
    // Just under the video (its bottom edge at 108) the shadow darkens the gradient.
    EXPECT_LT(shaded.pixelColor(110, 110).lightness(), plain.pixelColor(110, 110).lightness() - 10);
    // Near the canvas corner the shadow must have faded out completely, so the two pictures agree
    // there to the bit.
    EXPECT_EQ(shaded.pixelColor(1, 1), plain.pixelColor(1, 1));

    // Without padding the shadow setting must change nothing, so the whole pictures are compared,
    // not just one point.
    const RecordingCanvasGeometry tight(QSizeF(200, 100), framedWith(0));
    EXPECT_EQ(RecordingCanvasRenderer(framedWith(0), tight).background(), RecordingCanvasRenderer(framedWith(0, false), tight).background());
}

TEST(RecordingCanvasInstruction, DrawsTheCursorBeforeTheZoomSoItIsEnlarged)
{
    const RecordingCanvasOptions off;
    const RecordingCanvasGeometry geometry(QSizeF(200, 200), off);
    // Framing is off in this pair, so the canvas is the 200 × 200 video itself and the two
    // instructions differ in the zoom alone.
    const RecordingCanvasInstruction plain(media::Time(10, 1), off, geometry, centredDot(), std::nullopt);
    const RecordingCanvasInstruction zoomed(media::Time(10, 1), off, geometry, centredDot(), centredZoom(2));
    EXPECT_TRUE(zoomed.containsTweening());
    const int dot = pixelsUnlike(plain.render(test::solid(200, 200, Qt::blue), 5), Qt::blue);
    const int enlarged = pixelsUnlike(zoomed.render(test::solid(200, 200, Qt::blue), 5), Qt::blue);
    // The lower limit makes sure a dot was drawn at all; with a count of zero the ratios below
    // would say nothing about the order of drawing.
    ASSERT_GT(dot, 40);
    // A 2× zoom doubles both directions, so the dot should cover about four times the pixels: a
    // radius of 5 gives roughly 79, and a radius of 10 roughly 314. The limits of 3 and 6 leave
    // room for soft edges. A cursor drawn after the zoom would keep its size and fail the first
    // one.
    EXPECT_GT(enlarged, 3 * dot);
    EXPECT_LT(enlarged, 6 * dot);

    // Framed, the zoom window fills the content rectangle: the same enlarged dot at the canvas's centre.
    const RecordingCanvasGeometry framedGeometry(QSizeF(200, 200), framedWith(0.1));
    const RecordingCanvasInstruction framed(media::Time(10, 1), framedWith(0.1), framedGeometry, centredDot(), centredZoom(2));
    const QImage canvas = framed.render(test::solid(200, 200, Qt::blue), 5);
    // 240 × 240 with the video at 0.96 scale: the dot's white disc of 3.5 px reaches 6.7 px, its black ring 9.6.
    const int middle = canvas.width() / 2;
    // The three points step outwards from the middle: 3 pixels lies in the white disc, 8 falls
    // between 6.7 and 9.6 and so in the black ring, and 14 is past the dot, back on the untouched
    // video.
    EXPECT_GT(canvas.pixelColor(middle + 3, middle).lightness(), 200);
    EXPECT_LT(canvas.pixelColor(middle + 8, middle).lightness(), 40);
    EXPECT_EQ(canvas.pixelColor(middle + 14, middle), QColor(Qt::blue));
}

// A picture of smooth ripples a few pixels wide, moving from frame to frame: two filters scale it alike, while
// a picture or its colour placed a pixel off shows plainly.
QImage ripples(QSize size, int index)
{
    // The 32-bit format is what allows a scan line to be written as an array of QRgb below.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The waves stay within range by themselves, green for instance between 20 and 220, so
            // the clamp does not flatten their peaks.
            const auto level = [](double value) { return std::clamp(int(std::lround(value)), 0, 255); };
            // Brightness in short waves both ways, colour in longer ones: 4:2:0 keeps a quarter of the colour.
            const double green = 120 + 50 * std::sin(2 * M_PI * y / 24) + 50 * std::sin(2 * M_PI * (x + index) / 24);
            // Red shifts by two pixels per frame and green by one, while blue stands still, so a
            // frame taken from the wrong moment differs as well as one placed wrongly.
            row[x] = qRgb(level(130 + 80 * std::sin(2 * M_PI * (x + 2 * index) / 96)), level(green),
                          level(150 + 80 * std::sin(2 * M_PI * (x + y) / 96)));
        }
    }
    return picture;
}

// How far two pictures differ inside `area`, allowing for the two scalers placing a picture up to a pixel
// apart: for each pixel of `a`, the nearest colour among the pixel of `b` and its neighbours. The mean
// difference per colour channel and the share of pixels where some channel still differs by more than 12.
struct Difference {
    double mean = 0;
    double farShare = 0;
};

Difference differenceIn(const QImage& a, const QImage& b, const QRect& area)
{
    double sum = 0;
    int far = 0;
    int count = 0;
    // Areas may reach past the picture, as the edge strips do when the video fills the canvas. An
    // area wholly outside leaves a count of zero and yields a difference of zero.
    const QRect inside = area & a.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = a.pixel(x, y);
            // One more than the largest possible channel difference, so the first neighbour inside
            // `b` is taken whatever its colour.
            int nearest = 256;
            int nearestSum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if (!b.rect().contains(x + dx, y + dy)) continue;
                    const QRgb q = b.pixel(x + dx, y + dy);
                    const int red = std::abs(qRed(p) - qRed(q));
                    const int green = std::abs(qGreen(p) - qGreen(q));
                    const int blue = std::abs(qBlue(p) - qBlue(q));
                    // Neighbours are ranked by their worst channel, and the sum kept belongs to
                    // that same neighbour. Differences of 3, 10 and 5 rank as 10 and add 18 to the
                    // sum, which is 6 per channel; 10 is not above 12, so the pixel does not count
                    // as far.
                    if (std::max({red, green, blue}) < nearest) {
                        nearest = std::max({red, green, blue});
                        nearestSum = red + green + blue;
                    }
                }
            }
            sum += nearestSum;
            far += nearest > 12 ? 1 : 0;
            ++count;
        }
    }
    return count ? Difference{sum / (3.0 * count), double(far) / count} : Difference{};
}

TEST(RecordingCanvasComposition, ExportedFramesMadeInTheEncodersFormatMatchTheDrawnOnes)
{
    // A second at 10 fps; the cursor clicks at 0.2 s, and a 2× zoom off the centre runs from 0.5 s on.
    QTemporaryDir dir;
    const QString recording = dir.filePath(QStringLiteral("recording.mp4"));
    {
        // The writer lives in its own block so that it is finished and gone before the file is
        // probed.
        media::VideoWriter::Settings settings;
        settings.size = QSize(320, 180);
        settings.frameRate = 10;
        settings.preset = QStringLiteral("ultrafast");
        // A crf of 0 keeps compression loss out of the source, and the exports below use it too,
        // so what differs between them comes from the drawing.
        settings.crf = 0;
        media::VideoWriter writer(recording, settings);
        for (int i = 0; i < 10; ++i) writer.addFrame(ripples(settings.size, i), media::Time(i, 10));
        writer.finish(media::Time(1, 1));
    }
    const media::Asset asset = media::Asset::probe(recording);
    // The length is read back from the file and used for the edits, the pointer track and the
    // zoom, so these agree with one another even if the container rounds it.
    const double duration = asset.duration().seconds();
    const RecordingEdits whole(duration, 10, {test::kept(0, duration)});
    RecordingPointerTrack track;
    track.duration = duration;
    RecordingPointerSection section;
    section.end = duration;
    // The pointer travels during the zoom, so cursor and zoom window have to line up in moving
    // frames, not just in a still one.
    section.samples = {{0, 0.3, 0.4, true}, {0.9, 0.45, 0.35, true}};
    section.clicks = {{0.2, 0.3, 0.4, 0}};
    track.sections = {section};
    const RecordingPointerPlan pointer(track, {true, 1.5, false, true, RecordingPointerOptions::Style::arrow}, whole);
    RecordingZoomClip zoom;
    zoom.start = 0.5;
    zoom.end = duration;
    zoom.scale = 2;
    zoom.ramp = 0.2;
    zoom.focus = {{QUuid::createUuid(), 0.5, 0.7, 0.6}};
    const RecordingZoomPlan zooms(RecordingZoomTrack{true, {zoom}}, whole);

    RecordingCanvasOptions framed = framedWith(0.08);
    framed.corners = 0.1;
    struct Case {
        const char* name;
        RecordingCanvasOptions options;
    };
    // The framed case covers the background, shadow and rounded corners; the other leaves just the
    // cursor and zoom on a canvas of the video's own size.
    for (const Case& c : {Case{"framed", framed}, Case{"unframed", RecordingCanvasOptions{}}}) {
        const auto made = RecordingCanvasComposition::make(media::Composition::whole(asset), c.options, pointer, zooms);
        ASSERT_TRUE(made) << c.name;
        media::ExportSession::Settings settings;
        settings.preset = QStringLiteral("ultrafast");
        settings.crf = 0;
        // This fills in the canvas that selects drawing in the encoder's format. The assertion
        // after it matters: without a canvas both exports would take the same path and match
        // trivially. Resetting the canvas alone later keeps the remaining settings equal.
        made->configure(settings, asset.uprightSize());
        ASSERT_TRUE(settings.canvas) << c.name;
        const QString converted = dir.filePath(QStringLiteral("%1-converted.mp4").arg(QLatin1String(c.name)));
        media::ExportSession::run(media::Composition::whole(asset), converted, settings);
        // The same export with every frame drawn as a picture and converted.
        settings.canvas.reset();
        const QString drawn = dir.filePath(QStringLiteral("%1-drawn.mp4").arg(QLatin1String(c.name)));
        media::ExportSession::run(media::Composition::whole(asset), drawn, settings);

        const RecordingCanvasGeometry& geometry = made->instruction()->geometry();
        const QRect content = geometry.content().toAlignedRect();
        // The square spans the whole arc plus two pixels of straight edge: a radius of 4.8 would
        // give 7.
        const int corner = int(std::ceil(geometry.radius())) + 2;
        // Small areas are judged separately because a fault along an edge would vanish in the
        // average of the whole frame. The strips are six pixels thick, three on either side of the
        // edge; QRect's right() and bottom() name the last pixel inside, hence the offset of 2
        // there instead of 3.
        const std::pair<const char*, QRect> areas[] = {
            {"whole frame", QRect(QPoint(0, 0), made->renderSize())},
            {"left edge", QRect(content.left() - 3, content.top(), 6, content.height())},
            {"right edge", QRect(content.right() - 2, content.top(), 6, content.height())},
            {"top edge", QRect(content.left(), content.top() - 3, content.width(), 6)},
            {"bottom edge", QRect(content.left(), content.bottom() - 2, content.width(), 6)},
            {"top-left corner", QRect(content.topLeft(), QSize(corner, corner))},
            {"bottom-right corner", QRect(content.bottomRight() - QPoint(corner, corner), QSize(corner, corner))},
        };
        media::FrameSource ours(media::Asset::probe(converted));
        media::FrameSource theirs(media::Asset::probe(drawn));
        for (int i = 0; i < 10; ++i) {
            // The middle of frame i, away from the boundaries where rounding could pick a
            // neighbour: i = 3 gives 7/20, or 0.35 s, between 0.3 and 0.4.
            const media::Time at(2 * i + 1, 20);
            const QImage a = ours.frame(at).image;
            const QImage b = theirs.frame(at).image;
            ASSERT_EQ(a.size(), made->renderSize()) << c.name;
            for (const auto& [where, area] : areas) {
                const Difference difference = differenceIn(a, b, area);
                EXPECT_LT(difference.mean, 4.0) << c.name << ", frame " << i << ", " << where;
                EXPECT_LT(difference.farShare, 0.05) << c.name << ", frame " << i << ", " << where;
            }
        }
    }
}

TEST(RecordingCanvasCompositor, CancelAllDropsTheFrameBeingDrawnAndDrawsLaterRequests)
{
    const RecordingCanvasOptions off;
    auto instruction = std::make_shared<const RecordingCanvasInstruction>(
        media::Time(10, 1), off, RecordingCanvasGeometry(QSizeF(200, 200), off), centredDot(), std::nullopt);

    std::mutex mutex;
    std::vector<QString> outcomes;
    // Turns the result of a request into a word that can be compared. Rethrowing is how the type
    // behind the exception pointer is told apart, and cancellation is caught first so it is not
    // reported as an ordinary failure.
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
        // Results may arrive on another thread than the test's, so the list is guarded while it
        // grows.
        const std::lock_guard lock(mutex);
        outcomes.push_back(outcome);
    };
    // `started` tells that the first frame is being fetched, `release` lets that fetch return, and
    // `done` tells that the last request has reported. They are declared outside the block, so
    // they outlive the compositor whose requests use them.
    std::promise<void> started;
    std::promise<void> done;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        RecordingCanvasCompositor compositor(instruction);
        // The fetch blocks until released, so startRequest has to return without waiting for it;
        // otherwise the test would hang here.
        compositor.startRequest({1, [&] {
                                     started.set_value();
                                     released.wait();
                                     return test::solid(200, 200, Qt::blue);
                                 },
                                 record});
        // This one waits behind the blocked first request, so the cancellation meets both a frame
        // in progress and one not yet begun.
        compositor.startRequest({2, [] { return test::solid(200, 200, Qt::blue); }, record});
        // Without this wait the cancellation could come before the first fetch began, and the case
        // of a frame in progress would go untested.
        started.get_future().wait();
        compositor.cancelAllPendingRequests();
        // Asked for after the cancellation but before the blocked fetch returns, so it must be
        // drawn although older work is still being dropped.
        compositor.startRequest({3, [] { return test::solid(200, 200, Qt::blue); }, record});
        // A null picture must be reported as a failure. Its outcome is recorded before `done` is
        // set, so the list is complete once the wait below ends.
        compositor.startRequest({4, [] { return QImage(); },
                                 [&](QImage frame, std::exception_ptr error) {
                                     record(std::move(frame), error);
                                     done.set_value();
                                 }});
        // The first fetch now returns a perfectly good picture, yet its request must still report
        // cancellation.
        release.set_value();
        done.get_future().wait();
    }
    // The order counts: the two cancelled requests report before the later ones, and those follow
    // in the order they were asked for.
    EXPECT_EQ(outcomes, (std::vector<QString>{QStringLiteral("cancelled"), QStringLiteral("cancelled"), QStringLiteral("drawn"),
                                              RecordingCanvasCompositor::failedSentence()}));
}

} // namespace
} // namespace vesk
