#include "recording/capture/RecordingPointerPlan.h"

#include "recording/RecordingFixtures.h"
#include "support/ErrorSentence.h"
#include "support/SolidImage.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

using namespace vesk;
using vesk::test::errorSentence;
using vesk::test::kept;

namespace {

// A 10-second track with the pointer resting at one point from the start.
RecordingPointerTrack restingPointer(double x, double y, QList<RecordingPointerClick> clicks = {})
{
    RecordingPointerTrack track;
    track.duration = 10;
    RecordingPointerSection section;
    section.start = 0;
    section.end = 10;
    section.scale = 1;
    section.samples = {{0, x, y, true}};
    section.clicks = clicks;
    track.sections = {section};
    return track;
}

RecordingPointerOptions drawing(RecordingPointerOptions::Style style, bool visible = true, bool clicks = false)
{
    return {visible, 1.0, false, clicks, style};
}

RecordingEdits wholeTen()
{
    return RecordingEdits(10, 30, {kept(0, 10)});
}

// Frames are opaque blue, so every drawn pixel shows.
QImage blueFrame()
{
    return test::solid(200, 200, QColor(0, 0, 255));
}

void expectColour(const QImage& image, int x, int y, QColor expected, int tolerance = 3)
{
    const QColor actual = image.pixelColor(x, y);
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << x << "," << y;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << x << "," << y;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << x << "," << y;
}

const QColor pointerBlue(0, 0, 255);

// A ring's colour (red 0.16 for the primary button, 0.6 for others) at this alpha over what lies below.
QColor ringOver(double red, double alpha, QColor below = pointerBlue)
{
    const auto mix = [alpha](double ring, int under) { return int(std::lround(alpha * ring * 255 + (1 - alpha) * under)); };
    return QColor(mix(red, below.red()), mix(0.8, below.green()), mix(0.65, below.blue()));
}

} // namespace

TEST(RecordingPointerPlan, DrawsTheDotAndTheArrowAtTheirSizes)
{
    // The pointer sits on the corner between pixels 99 and 100; probes are named by their distance from it.
    const RecordingPointerPlan dot(restingPointer(0.5, 0.5), drawing(RecordingPointerOptions::Style::dot), wholeTen());
    const QImage dotted = dot.render(blueFrame(), 1);
    expectColour(dotted, 102, 99, Qt::white); // 2.5 px: the white disc of radius 3.5
    expectColour(dotted, 103, 99, Qt::black); // 3.5 px: the black disc of radius 5 around it
    expectColour(dotted, 105, 99, pointerBlue); // 5.5 px: outside

    const RecordingPointerPlan arrow(restingPointer(0.5, 0.5), drawing(RecordingPointerOptions::Style::arrow), wholeTen());
    const QImage arrowed = arrow.render(blueFrame(), 1);
    EXPECT_GT(arrowed.pixelColor(100, 100).red(), 128); // the white outline at the tip
    expectColour(arrowed, 103, 114, QColor(20, 20, 20)); // the dark body below and right of the tip
    expectColour(arrowed, 97, 100, pointerBlue);         // nothing left of the tip
    expectColour(arrowed, 100, 132, pointerBlue);        // the arrow is 32 px tall
}

TEST(RecordingPointerPlan, RingsGrowAndFadeOverFourTenthsOfASecond)
{
    const auto track = restingPointer(0.5, 0.5, {{1, 0.5, 0.5, 0}, {1, 0.5, 0.5, 1}});
    const RecordingPointerPlan plan(track, drawing(RecordingPointerOptions::Style::dot, false, true), wholeTen());
    // At the click: the ring spans radii 8 to 10 at alpha 0.7; the secondary button's ring lies over the primary's.
    const QImage atClick = plan.render(blueFrame(), 1);
    expectColour(atClick, 108, 99, ringOver(0.6, 0.7, ringOver(0.16, 0.7)));
    expectColour(atClick, 104, 99, pointerBlue);
    expectColour(atClick, 111, 99, pointerBlue);
    // Half-way: radii 17 to 19 at alpha 0.35, drawn over the first ring of the same size.
    const QImage halfway = plan.render(blueFrame(), 1.2);
    expectColour(halfway, 117, 99, ringOver(0.6, 0.35, ringOver(0.16, 0.35)));
    // At 0.4 s the ring is gone; before the click there is none.
    EXPECT_EQ(plan.render(blueFrame(), 1.4), blueFrame());
    EXPECT_EQ(plan.render(blueFrame(), 0.99), blueFrame());

    // A frame time minus 0.4 s can round to a click that lies a hair more than 0.4 s back: the ring is spent,
    // not drawn with a negative alpha.
    const double frame = 43 / 30.0;
    const auto late = restingPointer(0.5, 0.5, {{frame - 0.4, 0.5, 0.5, 0}});
    ASSERT_GT((frame - late.sections[0].clicks[0].time) / 0.4, 1.0);
    const RecordingPointerPlan spent(late, drawing(RecordingPointerOptions::Style::dot, false, true), wholeTen());
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings.append(text);
    });
    const QImage drawn = spent.render(blueFrame(), frame);
    qInstallMessageHandler(previous);
    EXPECT_EQ(drawn, blueFrame());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(RecordingPointerPlan, RingsStopAtACutUnlessTheClipsTouch)
{
    const auto track = restingPointer(0.5, 0.5, {{0.9, 0.5, 0.5, 0}});
    const auto options = drawing(RecordingPointerOptions::Style::dot, false, true);
    // Edited 1.05 shows source 1.15 in both: 0.25 s after the click.
    const RecordingPointerPlan gap(track, options, RecordingEdits(10, 30, {kept(0, 1), kept(1.1, 10)}));
    EXPECT_EQ(gap.render(blueFrame(), 1.05), blueFrame());
    const RecordingPointerPlan touching(track, options, RecordingEdits(10, 30, {kept(0, 1), kept(1.0000005, 10)}));
    EXPECT_NE(touching.render(blueFrame(), 1.1499995), blueFrame());
    // At or after the end of the kept clips, and before 0, the frame comes back as it was.
    EXPECT_EQ(touching.render(blueFrame(), 9.9999995), blueFrame());
    EXPECT_EQ(touching.render(blueFrame(), -0.5), blueFrame());
}

TEST(RecordingPointerPlan, TheCursorPassesBehindTheCameraSquare)
{
    // Bottom-right circle of 52 px on a 200 px frame, 7 px from the edges: centred at (167, 167).
    RecordingPointerTrack track = restingPointer(167.0 / 200, 167.0 / 200);
    auto& section = track.sections.first();
    section.camera = CameraOverlayOptions{};
    section.cameraStart = 2;
    section.cameraEnd = 5;
    const RecordingPointerPlan plan(track, drawing(RecordingPointerOptions::Style::dot), wholeTen());
    expectColour(plan.render(blueFrame(), 1.9), 167, 167, Qt::white);
    expectColour(plan.render(blueFrame(), 2), 167, 167, pointerBlue);
    expectColour(plan.render(blueFrame(), 5), 167, 167, Qt::white);
}

TEST(RecordingPointerPlan, DrawsOnlyItsAreaAndInPlace)
{
    // A frame whose every pixel differs, so any pixel drawn outside the area or patched wrongly shows.
    QImage frame(200, 160, QImage::Format_RGB32);
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) frame.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) % 256));
    }
    const QSize size = frame.size();
    struct Case {
        const char* name;
        double x, y;
        RecordingPointerOptions::Style style;
        double time;
    };
    // Camera square (bottom-right, 41.6 px) shown from 2 s on; clicks at 1 s and 2.1 s.
    const Case cases[] = {
        {"arrow and ring over the camera's edge", 0.78, 0.68, RecordingPointerOptions::Style::arrow, 2.2},
        {"dot and ring cut at the frame's corner", 0.995, 0.005, RecordingPointerOptions::Style::dot, 1.1},
    };
    for (const Case& c : cases) {
        RecordingPointerTrack track = restingPointer(c.x, c.y, {{1, c.x, c.y, 0}, {2.1, c.x, c.y, 1}});
        auto& section = track.sections.first();
        section.camera = CameraOverlayOptions{};
        section.cameraStart = 2;
        section.cameraEnd = 5;
        const RecordingPointerPlan plan(track, drawing(c.style, true, true), wholeTen());
        const QImage whole = plan.render(frame, c.time);
        const QRect area = plan.area(size, c.time);
        ASSERT_FALSE(area.isEmpty()) << c.name;
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(area)) << c.name;

        // Drawn through a painter on the area alone, pasted back: the same frame.
        QImage patch = frame.copy(area);
        {
            QPainter painter(&patch);
            painter.translate(-area.topLeft());
            plan.draw(painter, size, c.time);
        }
        QImage pasted = frame.copy();
        {
            QPainter painter(&pasted);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(area.topLeft(), patch);
        }
        EXPECT_EQ(pasted, whole) << c.name;
        EXPECT_NE(whole, frame) << c.name;

        // A frame the caller hands over is drawn into, not copied.
        QImage own = frame.copy();
        const uchar* bits = own.constBits();
        const QImage drawn = plan.render(std::move(own), c.time);
        EXPECT_EQ(drawn.constBits(), bits) << c.name;
        EXPECT_EQ(drawn, whole) << c.name;
    }
}

TEST(RecordingPointerPlan, SmoothingAveragesOnlyNearVisibleNeighbours)
{
    const QList<RecordingPointerSample> samples{{0, 0, 0, false}, {0.02, 0.2, 0.4, true}, {0.04, 0.5, 0.1, true}, {0.2, 1, 1, true}};
    const auto smoothed = RecordingPointerPlan::smoothed(samples);
    EXPECT_EQ(smoothed[0], samples[0]);
    EXPECT_DOUBLE_EQ(smoothed[1].x, (0.2 + 0.36 * 0.5) / 1.36);
    EXPECT_DOUBLE_EQ(smoothed[1].y, (0.4 + 0.36 * 0.1) / 1.36);
    EXPECT_DOUBLE_EQ(smoothed[2].x, (0.5 + 0.36 * 0.2) / 1.36);
    EXPECT_EQ(smoothed[3], samples[3]); // 0.16 s from its neighbour
    EXPECT_EQ(smoothed[1].time, 0.02);

    // Smoothing on: the plan draws from the smoothed lists, or from those the caller keeps.
    RecordingPointerTrack track = restingPointer(0.5, 0.5);
    track.sections.first().samples = samples;
    auto options = drawing(RecordingPointerOptions::Style::dot);
    options.smooth = true;
    EXPECT_EQ(RecordingPointerPlan(track, options, wholeTen()).renderedSamples(), RecordingPointerPlan::SampleLists{smoothed});
    const RecordingPointerPlan::SampleLists kept{{samples[0]}};
    EXPECT_EQ(RecordingPointerPlan(track, options, wholeTen(), kept).renderedSamples(), kept);
    EXPECT_NO_THROW(RecordingPointerPlan(track, options, wholeTen(), RecordingPointerPlan::SampleLists{}).render(blueFrame(), 1));
}

TEST(RecordingPointerPlan, RefusesWhatDoesNotFitTheRecording)
{
    const auto options = drawing(RecordingPointerOptions::Style::arrow);
    auto tooSmall = options;
    tooSmall.size = 0.74;
    EXPECT_EQ(errorSentence([&] { RecordingPointerPlan(restingPointer(0.5, 0.5), tooSmall, wholeTen()); }),
              RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(errorSentence([&] { RecordingPointerPlan(restingPointer(0.5, 0.5), options, RecordingEdits(12, 30, {kept(0, 12)})); }),
              RecordingPointerTrack::invalidSentence());
    EXPECT_EQ(errorSentence([&] { RecordingPointerPlan(restingPointer(0.5, 0.5), options, RecordingEdits(10, 30)); }),
              RecordingEdits::invalidSentence());
}
