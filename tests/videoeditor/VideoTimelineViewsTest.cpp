/*
 * Drives the timeline widgets of the recording editor with mouse, keyboard and accessibility input
 * and compares geometry, texts and model state. Apart from the check of the bare chip geometry,
 * the tests write a fixture recording of known length, get a model for it and build the widgets on
 * that model. Input goes in through a widget, and its effect is read from the model or from the
 * widget's own state. Where a test changes the model directly, it hands the strip the new range
 * with setRange, or calls refreshNow on the controls, before it compares what they show.
 */
#include "platform/Platform.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingExport.h"
#include "recording/edit/RecordingProjectStore.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/RecordingZoomLane.h"
#include "videoeditor/views/TimelineGestureArea.h"
#include "videoeditor/views/VideoFilmstripView.h"
#include "videoeditor/views/VideoTrimControls.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeFilePanels.h"
#include "videoeditor/model/RecordingExportJobs.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::awaitTask;

namespace {

test::MediaFixture timelineSeconds(int seconds)
{
    test::MediaFixture fixture;
    // Thirty frames a second, so 10 seconds make 300 frames. The one-frame steps of 1/30 s
    // expected further down rest on this rate.
    fixture.frames = seconds * 30;
    return fixture;
}

// Numbers shown in one locale for the length of a test.
struct TimelineLocale {
    // The default locale belongs to the whole process. The destructor therefore has to put US
    // English back, or a later test would compare “8.00 s selected” with a text that has a decimal
    // comma.
    explicit TimelineLocale(QLocale locale) { QLocale::setDefault(locale); }
    ~TimelineLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

// Gives the widget its size before it is shown and returns once the window is exposed, so geometry
// can be read and mouse events sent right after the call. A window that never appears ends the
// process, since the checks that follow would mean nothing.
void showTimelineWidget(QWidget& widget, QSize size)
{
    widget.resize(size);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget)) qFatal("the view was never shown");
}

// Presses at a strip x on one of its parts, moves by dx and lets go.
void dragTimeline(QWidget* part, double stripX, int dx)
{
    // Turns a strip position into one local to the part, which must be a direct child of the strip
    // because x() counts from the parent. With the end handle at x 60, strip x 72 becomes 12, half
    // way down the handle's height.
    const QPoint at(qRound(stripX) - part->x(), part->height() / 2);
    QTest::mousePress(part, Qt::LeftButton, {}, at);
    // With dx 0 no move event is sent at all, which lets a test tell a plain press and release
    // from a drag.
    if (dx != 0) QTest::mouseMove(part, at + QPoint(dx, 0));
    QTest::mouseRelease(part, Qt::LeftButton, {}, at + QPoint(dx, 0));
}

QAccessibleInterface* accessibleOf(QWidget* widget)
{
    // Assistive technology reaches a widget through this interface, so names, values and actions
    // are tested the way a screen reader would use them.
    QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
    if (!interface) qFatal("no accessible interface");
    return interface;
}

// A zoom that was not made automatically, with a ramp of 0.35 s and one focus that carries the
// clip's own start time. The ids are new on each call, so two zooms with equal times still differ.
RecordingZoomClip timelineZoom(double start, double end, double scale = 2)
{
    return RecordingZoomClip{QUuid::createUuid(), start, end, scale, 0.35, false,
                             {RecordingZoomFocus{QUuid::createUuid(), start, 0.5, 0.5}}};
}

} // namespace

TEST(VideoFilmstripView, LaysTheSelectionOverATrackInsetByTwelvePoints)
{
    const test::EditorFolder folder(timelineSeconds(10));
    const auto model = folder.load();
    model->changeStart(2);
    model->changeEnd(6);
    VideoFilmstripView strip(*model, *model->range());
    // 124 points less an inset of 12 at both sides leave a track of 100, which is 10 points for
    // each second of the recording.
    showTimelineWidget(strip, {124, 113});

    EXPECT_EQ(strip.trackWidth(), 100);
    EXPECT_EQ(strip.leadingShade(), QRectF(12, 7, 20, 56));
    // The bounds at 2 s and 6 s stand at 12 + 20 = 32 and 12 + 60 = 72. The selection lies between
    // them, and the shades fill the track from 12 to 32 and from 72 to 112.
    EXPECT_EQ(strip.selectionFrame(), QRectF(32, 4, 40, 62));
    EXPECT_EQ(strip.trailingShade(), QRectF(72, 7, 40, 56));
    // A handle is 24 points wide and centred on its bound: 32 − 12 = 20 for the start, 72 − 12 =
    // 60 for the end.
    EXPECT_EQ(strip.startHandle()->geometry(), QRect(20, 0, 24, 70));
    EXPECT_EQ(strip.endHandle()->geometry(), QRect(60, 0, 24, 70));
    EXPECT_EQ(strip.seekSurface()->geometry(), QRect(12, 0, 100, 66));
    ASSERT_EQ(strip.clipButtons().size(), 1);
    // An unsplit recording is a single clip, so its button is as wide as the whole track.
    EXPECT_EQ(strip.clipButtons()[0]->geometry(), QRect(0, 0, 100, 19));
    EXPECT_EQ(strip.clipButtons()[0]->text(), QStringLiteral("1"));

    // Times outside the track are pinned to its ends; unusable positions stand for the selection's start.
    EXPECT_EQ(strip.timeAt(12), 0);
    EXPECT_EQ(strip.timeAt(-50), 0);
    EXPECT_EQ(strip.timeAt(112), 10);
    EXPECT_EQ(strip.timeAt(500), 10);
    EXPECT_EQ(strip.timeAt(std::numeric_limits<double>::quiet_NaN()), 2);

    model->reset();
    // With the full range of 0 to 10 s handed over, both shades shrink to no width and the frame
    // covers the track from 12 to 112.
    strip.setRange(*model->range());
    EXPECT_EQ(strip.leadingShade().width(), 0);
    EXPECT_EQ(strip.trailingShade().width(), 0);
    EXPECT_EQ(strip.selectionFrame(), QRectF(12, 4, 100, 62));

    // 20 points less the two insets would be −4. The width is held at 1 instead, so it stays
    // positive in a strip too narrow for its track.
    strip.resize(20, 113);
    EXPECT_EQ(strip.trackWidth(), 1);
}

TEST(VideoFilmstripView, ClicksAndDragsOnTheStripMoveThePlayheadInsideTheSelection)
{
    const test::EditorFolder folder(timelineSeconds(10));
    const auto model = folder.load();
    VideoFilmstripView strip(*model, *model->range());
    showTimelineWidget(strip, {124, 113});
    TimelineGestureArea* surface = strip.seekSurface();

    // x 62 is 50 points into the track, so 5 s. The playhead is 2 points wide and centred there,
    // hence its left edge at 61.
    dragTimeline(surface, 62, 0);
    EXPECT_DOUBLE_EQ(model->position(), 5);
    EXPECT_EQ(strip.playhead(), QRectF(61, 0, 2, 70));
    dragTimeline(surface, 62, 200); // beyond the end: the last frame of the selection
    // x 262 is pinned to the track's end at 10 s, and the playhead stops one frame of 1/30 s
    // before that, at about 9.967 s.
    EXPECT_DOUBLE_EQ(model->position(), 10 - 1.0 / 30);
    dragTimeline(surface, 12, 0);
    EXPECT_EQ(model->position(), 0);

    // On the leading shade of a 2...6 s selection the playhead goes to the selection's start.
    model->changeStart(2);
    model->changeEnd(6);
    strip.setRange(*model->range());
    // x 14 stands for 0.2 s, outside the selection, so the playhead is held to the nearer bound at
    // 2 s. A seek must not begin a trim drag either.
    dragTimeline(surface, 14, 0);
    EXPECT_EQ(model->position(), 2);
    EXPECT_FALSE(strip.trimDrag());
}

TEST(VideoFilmstripView, AHandleDragIsOneUndoStepAndAPressWithoutMovementNone)
{
    const test::EditorFolder folder(timelineSeconds(10));
    const auto model = folder.load();
    VideoFilmstripView strip(*model, *model->range());
    showTimelineWidget(strip, {124, 113});

    // Pressed at the end bound's own position and let go without a move: the range stays as it
    // was, nothing can be undone and the drag is over.
    dragTimeline(strip.endHandle(), 112, 0);
    EXPECT_EQ(model->range()->end, 10);
    EXPECT_FALSE(model->canUndo());
    EXPECT_FALSE(strip.trimDrag());

    // 20 points of a 100-point track over 10 s: 2 s, from the bound's time when the drag began.
    const QPoint at(6, 35);
    QTest::mousePress(strip.startHandle(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(strip.trimDrag());
    EXPECT_TRUE(strip.trimDrag()->start);
    QTest::mouseMove(strip.startHandle(), at + QPoint(10, 0));
    EXPECT_DOUBLE_EQ(model->range()->start, 1);
    // The offset is measured from the press and not from the last move: 20 points give 2 s, where
    // adding up the moves would give 3 s.
    QTest::mouseMove(strip.startHandle(), at + QPoint(20, 0));
    EXPECT_DOUBLE_EQ(model->range()->start, 2);
    EXPECT_FALSE(model->canUndo()); // nothing recorded during the drag
    QTest::mouseRelease(strip.startHandle(), Qt::LeftButton, {}, at + QPoint(20, 0));
    EXPECT_FALSE(strip.trimDrag());
    EXPECT_TRUE(model->canUndo());
    // A single undo takes back both moves at once and leaves nothing more to undo.
    model->undoEdit();
    EXPECT_EQ(model->range()->start, 0);
    EXPECT_FALSE(model->canUndo());
}

TEST(VideoFilmstripView, OverlappingHandlesMoveTheBoundNearerInTimeToThePress)
{
    const test::EditorFolder folder(timelineSeconds(10));
    const auto model = folder.load();
    model->changeStart(5);
    model->changeEnd(5.1);
    // The bounds stand at x 62 and x 63, so the two handles of 24 points overlap by 23 and the
    // mouse cannot reach one without mostly hitting the other.
    VideoFilmstripView strip(*model, *model->range());
    showTimelineWidget(strip, {124, 113});

    // x 62 is 5.0 s, on the end handle's box, which lies on top: the start still moves.
    ASSERT_EQ(strip.childAt(62, 35), strip.endHandle());
    // The press is exactly on the start's time and 0.1 s from the end's, so the start moves
    // although the end handle receives the event: 10 points to the left are 1 s, from 5 to 4.
    dragTimeline(strip.endHandle(), 62, -10);
    EXPECT_DOUBLE_EQ(model->range()->start, 4);
    EXPECT_DOUBLE_EQ(model->range()->end, 5.1);

    strip.setRange(*model->range());
    // Two points right of x 63 is 5.3 s, now nearer to the end at 5.1 than to the start at 4. The
    // end moves by 1 s to 6.1 and the start stays.
    dragTimeline(strip.endHandle(), strip.xOf(5.1) + 2, 10);
    EXPECT_DOUBLE_EQ(model->range()->start, 4);
    EXPECT_DOUBLE_EQ(model->range()->end, 6.1);
}

TEST(VideoFilmstripView, HandlesAndSeekSurfaceStepOneFrameForAssistiveTechnology)
{
    // German shows which texts follow the locale: the clip lengths below get a decimal comma,
    // while the timecodes keep their point.
    const TimelineLocale german(QLocale(QLocale::German, QLocale::Germany));
    const test::EditorFolder folder(timelineSeconds(10));
    const auto model = folder.load();
    VideoFilmstripView strip(*model, *model->range());
    showTimelineWidget(strip, {124, 113});

    EXPECT_EQ(accessibleOf(&strip)->text(QAccessible::Name), QStringLiteral("Recording trim timeline"));
    QAccessibleInterface* start = accessibleOf(strip.startHandle());
    EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Trim start"));
    EXPECT_EQ(start->text(QAccessible::Description), QStringLiteral("Adjusts one video frame at a time"));
    EXPECT_EQ(start->text(QAccessible::Value), QStringLiteral("00:00.000"));
    start->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(model->range()->start, 1.0 / 30);
    EXPECT_TRUE(model->canUndo()); // an ordinary bound change, its own step

    QAccessibleInterface* end = accessibleOf(strip.endHandle());
    strip.setRange(*model->range());
    end->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(model->range()->end, 10 - 1.0 / 30);
    // The new range is handed over before the handle's value is read. 10 − 1/30 is 9.9666… and
    // rounds to 9.967.
    strip.setRange(*model->range());
    EXPECT_EQ(end->text(QAccessible::Value), QStringLiteral("00:09.967"));

    QAccessibleInterface* seek = accessibleOf(strip.seekSurface());
    EXPECT_EQ(seek->text(QAccessible::Name), QStringLiteral("Preview position"));
    model->seek(5);
    seek->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(model->position(), 5 + 1.0 / 30);
    EXPECT_EQ(seek->text(QAccessible::Value), QStringLiteral("00:05.033"));

    // A third clip of 1.5 s, labelled in the user's locale; disabled, nothing adjusts.
    model->seek(2);
    model->split();
    // Splits at 2 s and 3.5 s make clips of 2, 1.5 and 6.5 s. The clips span the whole recording
    // and ignore the trimmed end, or the last one would be about 6.47 s long.
    model->seek(3.5);
    model->split();
    ASSERT_EQ(strip.clipButtons().size(), 3);
    EXPECT_EQ(strip.clipButtons()[2]->accessibleName(), QStringLiteral("Clip 3, 6,50 seconds"));
    EXPECT_EQ(strip.clipButtons()[1]->accessibleName(), QStringLiteral("Clip 2, 1,50 seconds"));
    EXPECT_EQ(strip.clipButtons()[1]->toolTip(), QStringLiteral("Clip 2 · Source 00:02.000–00:03.500"));
    QTest::mouseClick(strip.clipButtons()[1], Qt::LeftButton);
    // Compared by the segment's id, which is what the model keeps as the selection, and not by its
    // place in the list.
    EXPECT_EQ(model->selectedSegment(), model->edits()->segments[1].id);
    EXPECT_EQ(strip.clipButtons()[1]->property("vesk.selected"), true);

    strip.setEnabled(false);
    const double before = model->range()->start;
    // An accessible action is a direct call and does not pass through the mouse events that Qt
    // withholds from disabled widgets, so the disabled state has to hold here as well.
    start->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(model->range()->start, before);
}

TEST(RecordingZoomLane, ChipsStandAtTheirEditedTimesWithTheirFactor)
{
    struct Case {
        double start, end;
        QRectF rect;
        bool text;
    };
    const Case cases[] = {
        {5, 7.5, QRectF(100, 2, 50, 21), true},
        {5, 5.1, QRectF(100, 2, 3, 21), false}, // 2 points would be its share
        {0, 1.6, QRectF(0, 2, 32, 21), false},
        {0, 1.625, QRectF(0, 2, 32.5, 21), true},
    };
    for (const Case& c : cases) {
        // 400 points for 20 s are 20 points per second: 5 s stands at x 100 and a zoom of 2.5 s is
        // 50 wide. The zoom of 0.1 s would get 2 points and is widened to 3.
        const QRectF rect = RecordingZoomLane::chipRect(400, 20, c.start, c.end);
        EXPECT_EQ(rect, c.rect) << c.start << "..." << c.end;
        // The comparison is strict. A chip of 32 points has no text and one of 32.5 has, so the
        // limit itself still counts as textless.
        EXPECT_EQ(rect.width() > RecordingZoomLane::textlessWidth, c.text) << c.start << "..." << c.end;
    }
    // One decimal is kept for whole factors too, and the decimal sign follows the locale in force
    // when the text is made.
    EXPECT_EQ(RecordingZoomLane::factorText(2), QStringLiteral("2.0×"));
    const TimelineLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(RecordingZoomLane::factorText(2), QStringLiteral("2,0×"));
}

TEST(RecordingZoomLane, AChipSelectsItsZoomMovesThePlayheadAndOpensThePanel)
{
    const test::EditorFolder folder(timelineSeconds(4));
    const auto model = folder.load();
    const RecordingZoomClip first = timelineZoom(1, 2, 2.5);
    // 0.05 s makes a chip of 5 points in this lane, wide enough to click but too narrow for its
    // factor.
    const RecordingZoomClip second = timelineZoom(3, 3.05);
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{false, {first, second}}));
    int opened = 0;
    RecordingZoomLane lane(*model, [&opened] { ++opened; });
    showTimelineWidget(lane, {400, 25});
    // The chips' area begins at some x inside the widget, known once the widget has been laid out.
    // Adding that x gives the area 400 points for 4 s, so 100 points per second.
    lane.resize(lane.lane()->x() + 400, 25);

    ASSERT_EQ(lane.chips().size(), 2);
    QToolButton* chip = lane.chips()[0];
    EXPECT_EQ(chip->geometry(), QRect(100, 2, 100, 21));
    EXPECT_EQ(chip->text(), QStringLiteral("2.5×"));
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Zoom 00:01.000–00:02.000. Click to edit."));
    EXPECT_EQ(chip->accessibleName(), QStringLiteral("Zoom from 00:01.000 to 00:02.000"));
    EXPECT_EQ(lane.chips()[1]->width(), 5);
    EXPECT_EQ(lane.chips()[1]->text(), QString());
    EXPECT_EQ(lane.laneOpacity(), 0.45); // switched off, still shown and still clickable

    // While the preview is rebuilt for the new zooms, neither the button nor the chips respond.
    ASSERT_TRUE(model->preparingCanvas());
    EXPECT_FALSE(lane.isEnabled());
    QTest::mouseClick(chip, Qt::LeftButton);
    QTest::mouseClick(lane.zoomsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(model->selectedZoomID());
    // Clicks count again once the preview build has ended; without this wait the next click would
    // meet a disabled lane.
    awaitTask(model->waitForPreview());
    EXPECT_TRUE(lane.isEnabled());

    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_EQ(model->selectedZoomID(), first.id);
    // The playhead goes to the zoom's start plus its ramp, 1 + 0.35, and not to the bare start.
    EXPECT_DOUBLE_EQ(model->position(), 1.35);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(chip->property("vesk.selected"), true);
    EXPECT_EQ(lane.chips()[1]->property("vesk.selected"), false);

    // The button opens the panel as a chip does but leaves the selected zoom alone.
    QTest::mouseClick(lane.zoomsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(model->selectedZoomID(), first.id);

    // Without a zoom in the kept clips there is nothing to show.
    model->seek(0.5);
    model->split();
    // The split at 0.5 s leaves both zooms in the second clip. With that clip removed, the kept
    // half second contains neither of them.
    model->selectSegment(model->edits()->segments[1].id);
    model->removeSelectedSegment();
    EXPECT_TRUE(lane.chips().isEmpty());
}

TEST(VideoTrimControls, ShowsTheSelectionClipsAndSaveStateInTheUsersLocale)
{
    const test::EditorFolder folder(timelineSeconds(8));
    const auto model = folder.load();
    {
        // These controls end with the block, before the locale changes, so the second set further
        // down is built under the German one.
        VideoTrimControls controls(*model, [] {});
        showTimelineWidget(controls, {900, 420});
        EXPECT_EQ(controls.playButton()->text(), QStringLiteral("Play selection"));
        EXPECT_EQ(controls.playButton()->property("vesk.symbol"), QStringLiteral("play.fill"));
        EXPECT_EQ(controls.playheadLabel()->text(), QStringLiteral("00:00.000"));
        EXPECT_EQ(controls.selectedLengthLabel()->text(), QStringLiteral("8.00 s selected"));
        EXPECT_EQ(controls.clipPicker()->text(), QStringLiteral("1 clip · 8.00 s"));
        EXPECT_EQ(controls.statusLabel()->text(), QStringLiteral("Drag the handles to choose the part to keep."));
        EXPECT_TRUE(controls.saveStateLabel()->isVisible());
        EXPECT_EQ(controls.saveStateLabel()->text(), QStringLiteral("Edits save automatically"));
        EXPECT_EQ(controls.gifSummary()->text(), QStringLiteral("GIF · up to 960 px · 10 fps"));
        EXPECT_TRUE(controls.filmstrip() && controls.filmstrip()->isVisible());
        EXPECT_FALSE(controls.timelinePlaceholder()->isVisible());
        EXPECT_FALSE(controls.zoomLane()->isVisible());
        EXPECT_FALSE(controls.removeButton()->isEnabled());
        EXPECT_FALSE(controls.exportProgress()->isVisible());

        // Two clips: the picker counts them and offers each by its source times.
        model->seek(3);
        // refreshNow brings the controls up to the model's state within the call, so texts and
        // enabled states can be compared without waiting.
        controls.refreshNow();
        QTest::mouseClick(controls.splitButton(), Qt::LeftButton);
        controls.refreshNow();
        // Splitting removes nothing, so the count goes up while the total stays at 8 s.
        EXPECT_EQ(controls.clipPicker()->text(), QStringLiteral("2 clips · 8.00 s"));
        const QList<QAction*> items = controls.clipPicker()->pullDownMenu()->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[1]->text(), QStringLiteral("Clip 2 · 00:03.000–00:08.000"));
        items[1]->trigger();
        controls.refreshNow();
        EXPECT_EQ(model->selectedSegment(), model->edits()->segments[1].id);
        // Off while the recording was one clip with none chosen, the button comes on now that one
        // of two clips is selected.
        EXPECT_TRUE(controls.removeButton()->isEnabled());
        EXPECT_TRUE(controls.undoButton()->isEnabled());
        EXPECT_EQ(controls.undoButton()->accessibleName(), QStringLiteral("Undo recording edit"));

        // Zooms, even switched off, bring the lane.
        ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{false, {timelineZoom(1, 2)}}));
        controls.refreshNow();
        EXPECT_TRUE(controls.zoomLane()->isVisible());
    }
    const TimelineLocale german(QLocale(QLocale::German, QLocale::Germany));
    VideoTrimControls controls(*model, [] {});
    model->changeEnd(4);
    controls.refreshNow();
    EXPECT_EQ(controls.selectedLengthLabel()->text(), QStringLiteral("4,00 s selected"));
    // The picker adds up the kept clips, still 3 + 5 s, while the label above it gives the length
    // of the trimmed selection.
    EXPECT_EQ(controls.clipPicker()->text(), QStringLiteral("2 clips · 8,00 s"));
}

TEST(VideoTrimControls, TheZoomLaneIsARowUnderTheStripWithItsChipsOnTheFramesOfTheirTime)
{
    const test::EditorFolder folder(timelineSeconds(4));
    const auto model = folder.load();
    int opened = 0;
    VideoTrimControls controls(*model, [&opened] { ++opened; });
    showTimelineWidget(controls, {903, 460});
    model->seek(2);
    model->split();
    const RecordingZoomClip first = timelineZoom(0, 2);
    const RecordingZoomClip second = timelineZoom(2.3, 3.7);
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{true, {first, second}}));
    awaitTask(model->waitForPreview());
    controls.refreshNow();

    VideoFilmstripView* strip = controls.filmstrip();
    RecordingZoomLane* lane = controls.zoomLane();
    ASSERT_TRUE(strip && lane->isVisible());
    EXPECT_EQ(strip->height(), VideoFilmstripView::stripHeight);
    // Strip, lane and chips sit in different parents, so their positions are compared in the
    // coordinates of the controls.
    const auto at = [&](const QWidget* widget) { return widget->mapTo(&controls, QPoint(0, 0)); };
    EXPECT_EQ(at(lane).y(), at(strip).y() + strip->height() + 14) << "a row of its own under the whole strip";

    // Each chip covers exactly the pixels of the frames of its time.
    ASSERT_EQ(lane->chips().size(), 2);
    for (QToolButton* chip : lane->chips()) {
        const double start = chip->property("vesk.start").toDouble();
        const double end = chip->property("vesk.end").toDouble();
        // Both edges are rounded on their own and the width follows from them. For edges at 10.4
        // and 20.6 that gives 10 to 21, 11 pixels, where rounding the width of 10.2 would give 10
        // and miss the strip's frame.
        EXPECT_EQ(at(chip).x(), at(strip).x() + qRound(strip->xOf(start))) << start;
        EXPECT_EQ(at(chip).x() + chip->width(), at(strip).x() + qRound(strip->xOf(end))) << end;
    }
    // The lane begins where the track does, one inset inside the strip, and is as wide as the
    // track; otherwise equal times would not stand under each other.
    EXPECT_EQ(at(lane->lane()).x(), at(strip).x() + VideoFilmstripView::inset);
    EXPECT_EQ(lane->lane()->width(), qRound(strip->trackWidth()));

    QTest::mouseClick(lane->chips()[0], Qt::LeftButton);
    EXPECT_EQ(model->selectedZoomID(), first.id);
    EXPECT_EQ(opened, 1);

    // Without zooms the lane goes and the strip takes the whole width again.
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{true, {}}));
    controls.refreshNow();
    // Qt posts layout requests as events, so the strip gets the room the lane leaves once the
    // event loop has run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(lane->isVisible());
    EXPECT_EQ(strip->height(), VideoFilmstripView::stripHeight);
    // A margin of 22 points at both sides: 903 points leave 859 for the strip.
    EXPECT_EQ(strip->width(), controls.width() - 2 * 22);
}

TEST(VideoTrimControls, TimeFieldsCommitOnReturnRestoreOnEscapeAndHoldUndoWhileFocused)
{
    const test::EditorFolder folder(timelineSeconds(8));
    const auto model = folder.load();
    // This change is an undo step, which is why the undo button is on before a field gets the
    // focus.
    model->changeStart(1);
    VideoTrimControls controls(*model, [] {});
    showTimelineWidget(controls, {900, 420});
    // Focus and key events need an active window.
    controls.activateWindow();
    QLineEdit* start = controls.startField();
    EXPECT_EQ(start->text(), QStringLiteral("00:01.000"));
    EXPECT_EQ(start->accessibleName(), QStringLiteral("Selection start time"));
    EXPECT_EQ(controls.endField()->placeholderText(), QStringLiteral("Selection end time"));
    EXPECT_TRUE(controls.undoButton()->isEnabled());

    start->setFocus();
    EXPECT_TRUE(controls.editingTime());
    // The model could still undo, but the button is held back while a time field has the focus.
    EXPECT_FALSE(controls.undoButton()->isEnabled());

    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("nonsense"));
    // The typed text reaches the model with the keys, before Return; the range itself stays as it
    // was until the commit.
    EXPECT_EQ(model->startText(), QStringLiteral("nonsense"));
    QTest::keyClick(start, Qt::Key_Escape);
    EXPECT_EQ(start->text(), QStringLiteral("00:01.000"));
    EXPECT_EQ(model->range()->start, 1);
    EXPECT_TRUE(start->hasFocus());

    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("2.5"));
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(model->range()->start, 2.5);
    controls.refreshNow();
    // 8 s less the new start at 2.5 s.
    EXPECT_EQ(controls.selectedLengthLabel()->text(), QStringLiteral("5.50 s selected"));

    start->selectAll();
    // 9 s lies behind the end of the recording. The text is refused and the status line turns into
    // an error.
    QTest::keyClicks(start, QStringLiteral("9"));
    QTest::keyClick(start, Qt::Key_Return);
    controls.refreshNow();
    EXPECT_EQ(controls.statusLabel()->text(), VideoEditorModel::typedBoundsSentence());
    EXPECT_EQ(controls.statusLabel()->property("vesk.error"), true);

    controls.playButton()->setFocus();
    EXPECT_FALSE(controls.editingTime());
    EXPECT_TRUE(controls.undoButton()->isEnabled());
}

TEST(VideoTrimControls, StatusRowOffersWhatTheModelCanStillDo)
{
    {
        // Not loaded yet: nothing to play or type, no length.
        const test::EditorFolder folder(timelineSeconds(1));
        // Opened without being loaded, so the model has no range yet.
        const auto model = folder.open();
        VideoTrimControls controls(*model, [] {});
        showTimelineWidget(controls, {900, 420});
        EXPECT_TRUE(controls.timelinePlaceholder()->isVisible());
        EXPECT_EQ(controls.placeholderLabel()->text(), QStringLiteral("Timeline unavailable"));
        // Nothing is being loaded, so the placeholder shows its text without a spinner that would
        // promise progress.
        EXPECT_FALSE(controls.spinner()->isVisible());
        EXPECT_FALSE(controls.playButton()->isEnabled());
        EXPECT_FALSE(controls.resetMenu()->isEnabled());
        EXPECT_FALSE(controls.rangeRow()->isEnabled());
        EXPECT_FALSE(controls.selectedLengthLabel()->isVisible());
    }
    {
        // An unreadable project: editing is off and restoring the original timeline is offered.
        const test::EditorFolder folder(timelineSeconds(1));
        // A JSON object broken off after its first key: the file exists but cannot be parsed,
        // which differs from having no project at all.
        folder.writeSideFile(folder.projectPath(), "{\"version\": ");
        const auto model = folder.load();
        VideoTrimControls controls(*model, [] {});
        showTimelineWidget(controls, {900, 420});
        EXPECT_EQ(controls.statusLabel()->text(), VideoEditorModel::projectUnreadableSentence());
        EXPECT_EQ(controls.statusLabel()->property("vesk.error"), true);
        EXPECT_TRUE(controls.restoreButton()->isVisible());
        EXPECT_FALSE(controls.editRow()->isEnabled());
        EXPECT_FALSE(controls.filmstrip()->isEnabled());
        EXPECT_TRUE(controls.resetMenu()->isEnabled());

        QTest::mouseClick(controls.restoreButton(), Qt::LeftButton);
        // Restoring sets off a new preview build; its end is awaited before the controls are
        // compared.
        awaitTask(model->waitForPreview());
        controls.refreshNow();
        EXPECT_FALSE(model->projectReadFailed());
        EXPECT_TRUE(controls.editRow()->isEnabled());
        EXPECT_TRUE(controls.saveStateLabel()->isVisible());
    }
    {
        // The recording changed on disk: only reopening helps, and that is what the row says.
        const test::EditorFolder folder(timelineSeconds(4));
        const auto model = folder.load();
        VideoTrimControls controls(*model, [] {});
        showTimelineWidget(controls, {900, 420});
        // The file has to change after the load, so that the model still holds what it knew of the
        // old one when the edit arrives.
        folder.touchVideo();
        model->changeStart(1);
        controls.refreshNow();
        ASSERT_TRUE(model->sourceHasChanged());
        EXPECT_TRUE(controls.reopenLabel()->isVisible());
        EXPECT_EQ(controls.reopenLabel()->text(), QStringLiteral("Close and reopen this recording"));
        EXPECT_FALSE(controls.restoreButton()->isVisible());
        EXPECT_FALSE(controls.saveStateLabel()->isVisible());
    }
    {
        // An unusable cursor file makes the project read-only, but restoring would be refused: no button.
        const test::EditorFolder folder(timelineSeconds(1));
        // Written before the load, because the model reads the cursor file while it loads.
        folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video), "not a cursor file");
        const auto model = folder.load();
        ASSERT_TRUE(model->pointerReadFailed());
        VideoTrimControls controls(*model, [] {});
        showTimelineWidget(controls, {900, 420});
        EXPECT_TRUE(controls.reopenLabel()->isVisible());
        EXPECT_FALSE(controls.restoreButton()->isVisible());
        const QList<QAction*> items = controls.resetMenu()->pullDownMenu()->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_TRUE(items[0]->isEnabled());
        EXPECT_FALSE(items[1]->isEnabled());
    }
}

TEST(VideoTrimControls, WhileExportingOnlyProgressAndCancellingRemain)
{
    const test::EditorFolder folder(timelineSeconds(4));
    const auto model = folder.load();
    auto panels = std::make_shared<test::FakeFilePanels>();
    // The fake panel answers with this place as soon as the export asks for one, so it must be set
    // before chooseExport.
    panels->saveLocation = folder.folder.filePath(QStringLiteral("clip.mp4"));
    Platform::setFilePanels(panels);
    VideoTrimControls controls(*model, [] {});
    showTimelineWidget(controls, {900, 420});

    model->chooseExport(RecordingExport::Format::mp4());
    ASSERT_TRUE(model->exporting());
    // The progress carries the id of the export it belongs to. The id is there only while an
    // export is under way, hence the assertion before it.
    model->updateExportProgress(0.999, *model->exportID());
    controls.refreshNow();
    EXPECT_TRUE(controls.exportProgress()->isVisible());
    EXPECT_EQ(controls.exportProgress()->value(), 999);
    // Cut off and not rounded: 99.9 % shows as 99%, so the label does not claim the end too early.
    // The bar keeps the finer value of 999.
    EXPECT_EQ(controls.percentLabel()->text(), QStringLiteral("99%"));
    EXPECT_TRUE(controls.cancelExportButton()->isVisible());
    EXPECT_FALSE(controls.saveStateLabel()->isVisible());
    EXPECT_FALSE(controls.playButton()->isEnabled());
    EXPECT_FALSE(controls.resetMenu()->isEnabled());
    EXPECT_FALSE(controls.editRow()->isEnabled());
    EXPECT_FALSE(controls.filmstrip()->isEnabled());
    EXPECT_FALSE(controls.rangeRow()->isEnabled());

    QTest::mouseClick(controls.cancelExportButton(), Qt::LeftButton);
    controls.refreshNow();
    EXPECT_EQ(controls.statusLabel()->text(), QStringLiteral("Cancelling export…"));
    // Cancelling is not finished when the click returns. The export has to notice it first, and
    // until then the status line says so.
    ASSERT_TRUE(test::eventually([&] { return !model->exporting(); }));
    controls.refreshNow();
    EXPECT_FALSE(controls.exportProgress()->isVisible());
    EXPECT_TRUE(controls.editRow()->isEnabled());
    EXPECT_TRUE(controls.saveStateLabel()->isVisible());
    // The list of jobs is shared by the whole process, so it is emptied for the tests that run
    // after this one.
    RecordingExportJobs::shared().jobs.clear();
}
