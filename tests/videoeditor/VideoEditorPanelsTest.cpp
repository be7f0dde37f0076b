/*
 * Drives the editor's side panels as a user would, with clicks, drags, keys and accessibility
 * actions, and checks the outcome in the widgets, the model and often the project file on disk.
 * Most tests load a ten-second recording, put the model in a known state, then build a panel on
 * it. Controls are found by accessible name or shown text, so changing either breaks a lookup
 * here. Changes to the model may start a preview build, which tests wait out with waitForPreview()
 * before the next step. The focus pad tests need neither model nor recording.
 */
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "ui/SliderRow.h"
#include "ui/Switch.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "videoeditor/views/PanelText.h"
#include "videoeditor/views/RecordingCanvasControls.h"
#include "videoeditor/views/RecordingPointerControls.h"
#include "videoeditor/views/RecordingZoomControls.h"
#include "videoeditor/views/RecordingZoomFocusPad.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/HeldThreadPool.h"
#include "support/PointerTrackFixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using vesk::test::awaitTask;

namespace {

// Ten seconds at 30 frames per second.
test::MediaFixture panelRecording()
{
    // Long enough for three separate zooms, the last ending at 8 s, and for a playhead well away
    // from a zoom.
    test::MediaFixture fixture;
    fixture.frames = 300;
    return fixture;
}

// A zoom of scale 2 and ramp 0.35 with a single centred focus point at its start. Tests below rely
// on these values, both as readouts and as what undo must bring back.
RecordingZoomClip panelZoom(double start, double end)
{
    return RecordingZoomClip{QUuid::createUuid(), start, end, 2, 0.35, false, {RecordingZoomFocus{QUuid::createUuid(), start, 0.5, 0.5}}};
}

// Returns the first descendant of type T whose accessible name or, where T has one, text matches.
// Hidden widgets are found too, which lets tests check that something is not visible. A miss
// records a test failure and returns null.
template<typename T>
T* named(const QWidget& root, const QString& name)
{
    for (T* widget : root.findChildren<T*>()) {
        if (widget->accessibleName() == name) return widget;
        // Drops the text comparison at compile time for types without text(), such as QComboBox.
        if constexpr (requires { widget->text(); }) {
            if (widget->text() == name) return widget;
        }
    }
    ADD_FAILURE() << "no widget named " << name.toStdString();
    return nullptr;
}

// Matches hidden sliders as well, so a test can ask whether one is visible.
QSlider* sliderNamed(const QWidget& root, const QString& name)
{
    for (QSlider* slider : root.findChildren<QSlider*>()) {
        if (slider->accessibleName() == name) return slider;
    }
    ADD_FAILURE() << "no slider named " << name.toStdString();
    return nullptr;
}

// Relies on the slider being a direct child of its SliderRow; with a layer between them the cast
// would give null.
QString valueText(QSlider* slider)
{
    return qobject_cast<SliderRow*>(slider->parentWidget())->valueLabel()->text();
}

// A drag of the slider's handle to beyond its right end, through a few positions.
void dragAcross(QSlider* slider, bool release = true)
{
    const int y = slider->height() / 2;
    const int handle = slider->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, slider);
    // Centre of the handle, since a press beside it would not pick it up. The handle's left edge
    // travels over the width less the handle: a slider 200 wide with a handle of 20, at half its
    // range, gives 90 + 10 = 100.
    const int x = QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), slider->value(),
                                                  slider->width() - handle)
                  + handle / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, y));
    for (int x = 10; x < slider->width(); x += slider->width() / 5) QTest::mouseMove(slider, QPoint(x, y));
    // Ending past the right end pins the value to the maximum, so callers can expect an exact
    // number. Without the release the drag stays open, for tests that close the panel in the
    // middle of it.
    QTest::mouseMove(slider, QPoint(slider->width() + 20, y));
    if (release) QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, y));
}

} // namespace

// A 16:9 picture in a 200 by 100 pad is limited by the height: it is 100 × 16 / 9 = 177.778 wide,
// with a bar of (200 - 177.778) / 2 = 11.111 on each side. Clicks are measured against that frame,
// not against the pad.
TEST(RecordingZoomFocusPadTest, MapsThePointerOntoTheFittedFrame)
{
    RecordingZoomFocusPad pad;
    pad.resize(200, 100);
    pad.setInputs({}, QSizeF(1920, 1080), QPointF(0.5, 0.25), 2);
    const QRectF frame = RecordingZoomFocusPad::frameRect(pad.size(), QSizeF(1920, 1080));
    EXPECT_NEAR(frame.x(), 11.111, 0.001);
    EXPECT_EQ(frame.y(), 0);
    EXPECT_NEAR(frame.width(), 177.778, 0.001);
    EXPECT_EQ(frame.height(), 100);
    EXPECT_EQ(pad.accessibleValue(), QStringLiteral("50 percent from left, 25 percent from top"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&pad)->text(QAccessible::Value), pad.accessibleValue());

    // Both signals go into one list, so the checks cover their order as well: a begin, then the
    // points, then one end.
    QList<QString> calls;
    QObject::connect(&pad, &RecordingZoomFocusPad::editing, [&](bool on) { calls << (on ? u"begin"_qs : u"end"_qs); });
    QObject::connect(&pad, &RecordingZoomFocusPad::changed, [&](QPointF p) {
        calls << QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 3).arg(p.y(), 0, 'f', 3);
    });
    // On the frame's left edge, and over the bar to its left: both pin to the edge.
    for (const QPoint at : {QPoint(11, 50), QPoint(5, 50)}) {
        calls.clear();
        QTest::mouseClick(&pad, Qt::LeftButton, {}, at);
        EXPECT_EQ(calls, (QList<QString>{u"begin"_qs, u"0.000,0.500"_qs, u"end"_qs}));
    }
    EXPECT_EQ(RecordingZoomFocusPad::pointAt(QPointF(frame.x(), 50), frame), QPointF(0, 0.5));

    // Hidden in the middle of a drag: the drag ends once.
    pad.show();
    calls.clear();
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(100, 50));
    QTest::mouseMove(&pad, QPoint(300, 150));
    // Hiding has to end the drag by itself, and the release that follows must not add a second
    // end. The move before it went outside the pad, which pins the point to 1,1.
    pad.hide();
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(300, 150));
    EXPECT_EQ(calls, (QList<QString>{u"begin"_qs, u"0.500,0.500"_qs, u"1.000,1.000"_qs, u"end"_qs}));

    // Without the recording's size nothing maps, and no drag starts.
    pad.setInputs({}, QSizeF(0, 1080), QPointF(0.5, 0.5), 2);
    calls.clear();
    QTest::mouseClick(&pad, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_TRUE(calls.isEmpty());
}

TEST(RecordingZoomFocusPadTest, ViewportStopsAtTheEdgesAndNudgesKeepInTheFrame)
{
    const QRectF unit(0, 0, 1, 1);
    // The visible part is 1 / scale wide and centred on the point, then pushed back inside. At
    // scale 2 around x = 0.1 it would start at -0.15, so it starts at 0; at scale 4 around 1 it
    // would start at 0.875 and is held at 0.75.
    EXPECT_EQ(RecordingZoomFocusPad::viewport(unit, QPointF(0.1, 0.5), 2), QRectF(0, 0.25, 0.5, 0.5));
    EXPECT_EQ(RecordingZoomFocusPad::viewport(unit, QPointF(1, 1), 4), QRectF(0.75, 0.75, 0.25, 0.25));

    RecordingZoomFocusPad pad;
    QList<QPointF> sent;
    QObject::connect(&pad, &RecordingZoomFocusPad::changed, [&](QPointF p) { sent << p; });
    QSignalSpy editing(&pad, &RecordingZoomFocusPad::editing);
    QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(&pad)->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(), (QStringList{u"Move left"_qs, u"Move right"_qs, u"Move up"_qs, u"Move down"_qs}));
    // The pad reports a nudge but keeps showing its inputs until setInputs() is called again. That
    // is why Move up after Move right still sends x = 0.99 in the first round. In the second, Move
    // right at the edge sends the unchanged 1.
    for (const double x : {0.99, 1.0}) {
        pad.setInputs({}, QSizeF(1920, 1080), QPointF(x, 0.01), 2);
        actions->doAction(u"Move right"_qs);
        actions->doAction(u"Move up"_qs);
    }
    EXPECT_EQ(sent, (QList<QPointF>{{1, 0.01}, {0.99, 0}, {1, 0.01}, {1, 0}}));
    EXPECT_EQ(editing.count(), 0) << "nudges are no drags";

    // As doubles, 0.29 × 100 is just under 29, so cutting off the fraction gives 28.
    pad.setInputs({}, QSizeF(1920, 1080), QPointF(0.29, 0.999), 2);
    EXPECT_EQ(pad.accessibleValue(), QStringLiteral("28 percent from left, 99 percent from top")) << "truncated, not rounded";
}

// The panel and the model must agree on the selected zoom in both directions: a selection made in
// the model shows in the chooser, and one made in the chooser's menu reaches the model.
TEST(RecordingZoomControlsTest, ShowsTheSelectedZoomAmongThree)
{
    const test::EditorFolder folder(panelRecording());
    const auto model = folder.load();
    const QList<RecordingZoomClip> clips{panelZoom(1, 2), panelZoom(4, 5), panelZoom(7, 8)};
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{true, clips}));
    awaitTask(model->waitForPreview());
    model->selectZoom(clips[1].id, false);

    RecordingZoomControls panel(*model);
    panel.show();
    auto* chooser = named<QToolButton>(panel, u"2 of 3"_qs);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->text(), u"2 of 3"_qs);
    auto* zoomSlider = sliderNamed(panel, u"Zoom"_qs);
    auto* rampSlider = sliderNamed(panel, u"Ease in / out"_qs);
    EXPECT_EQ(valueText(zoomSlider), u"2.00×"_qs);
    EXPECT_EQ(valueText(rampSlider), u"0.35 s"_qs);

    QMenu* menu = chooser->menu();
    // Sent by hand so that the menu's entries are brought up to date as on opening, without a
    // popup that would block the test.
    Q_EMIT menu->aboutToShow();
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{u"1 · 00:01.000 – 00:02.000"_qs, u"2 · 00:04.000 – 00:05.000"_qs,
                                  u"3 · 00:07.000 – 00:08.000"_qs}));
    menu->actions().at(2)->trigger();
    EXPECT_EQ(model->selectedZoomID(), clips[2].id);
    EXPECT_EQ(chooser->text(), u"3 of 3"_qs);

    // A single focus point cannot be removed; Escape puts the zoom's times back.
    EXPECT_FALSE(named<QPushButton>(panel, u"Remove selected focus point"_qs)->isEnabled());
    auto* start = named<QLineEdit>(panel, u"Zoom start in original recording"_qs);
    start->setFocus();
    QTest::keyClicks(start, u"9"_qs);
    // The typed text reaches the model at once, before Return or a change of focus, so Escape has
    // to restore the model as well as the field.
    EXPECT_NE(model->zoomStartText(), u"00:07.000"_qs);
    QTest::keyClick(start, Qt::Key_Escape);
    EXPECT_EQ(start->text(), u"00:07.000"_qs);
    EXPECT_EQ(model->zoomStartText(), u"00:07.000"_qs);
}

// While the handle moves, the model follows but the project file is left alone. Ending the
// gesture, by release or by hiding the panel, saves it and leaves one undo step.
TEST(RecordingZoomControlsTest, ASliderDragIsOneStepAndClosingMidDragEndsIt)
{
    const test::EditorFolder folder(panelRecording());
    const auto model = folder.load();
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{true, {panelZoom(1, 3)}}));
    awaitTask(model->waitForPreview());
    // Outside the zoom from 1 to 3 s, so a selection that also moved the playhead would be
    // noticed.
    model->seek(5);
    RecordingZoomControls panel(*model);
    panel.show();
    EXPECT_TRUE(model->selectedZoomID()) << "showing the panel selects the first zoom";
    EXPECT_EQ(model->position(), 5) << "without moving the playhead";

    dragAcross(sliderNamed(panel, u"Zoom"_qs));
    EXPECT_EQ(model->selectedZoom()->scale, 4);
    // Read back from disk: the release has already saved the drag.
    EXPECT_EQ(RecordingProjectStore::load(folder.video).zooms->clips.front().scale, 4);
    awaitTask(model->waitForPreview());
    model->undoEdit();
    EXPECT_EQ(model->selectedZoom()->scale, 2) << "the whole drag is one step";
    awaitTask(model->waitForPreview());

    // Closing the panel during a drag ends the gesture and saves it.
    dragAcross(sliderNamed(panel, u"Ease in / out"_qs), false);
    // The drag is still open, so the file holds the old ramp; hiding the panel is what writes the
    // new one.
    EXPECT_EQ(RecordingProjectStore::load(folder.video).zooms->clips.front().ramp, 0.35);
    panel.hide();
    EXPECT_EQ(RecordingProjectStore::load(folder.video).zooms->clips.front().ramp, 1);
    awaitTask(model->waitForPreview());
    model->undoEdit();
    EXPECT_EQ(model->selectedZoom()->ramp, 0.35);
    // The undo takes back the ramp drag alone, and the scale keeps the value restored by the
    // earlier undo.
    EXPECT_EQ(model->selectedZoom()->scale, 2);
}

// A use of the closed panel when the still arrives shows in the sanitizer build.
TEST(RecordingZoomControlsTest, APanelClosedWhileItsStillLoadsDoesNotCrash)
{
    const test::EditorFolder folder(panelRecording());
    const auto model = folder.load();
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{true, {panelZoom(1, 3)}}));
    awaitTask(model->waitForPreview());
    auto panel = std::make_unique<RecordingZoomControls>(*model);
    {
        // The panel is shown and destroyed while the pool object is alive; the inner scope ends
        // the pool object after the panel is gone.
        test::HeldThreadPool pool;
        panel->show();
        panel.reset();
    }
    // Worker jobs finish first, then the event loop delivers what they queued for this thread,
    // which is where a late use of the panel would happen. Several turns are run because one event
    // may queue another.
    QThreadPool::globalInstance()->waitForDone();
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
}

// The zoom's controls exist from the start and are merely hidden while there is no zoom, so the
// same lookups work before and after one is added.
TEST(RecordingZoomControlsTest, AnEmptyTrackShowsOnlyTheInvitation)
{
    const test::EditorFolder folder(panelRecording());
    const auto model = folder.load();
    model->removeAllZooms();
    awaitTask(model->waitForPreview());
    RecordingZoomControls panel(*model);
    panel.show();
    EXPECT_FALSE(sliderNamed(panel, u"Zoom"_qs)->isVisible());
    const QString invitation =
        u"Add a zoom at the playhead or generate suggestions from your recorded clicks. Each zoom stays editable."_qs;
    EXPECT_TRUE(named<QLabel>(panel, invitation)->isVisible());
    auto* autoZoom = named<QPushButton>(panel, u"Auto zoom"_qs);
    EXPECT_FALSE(autoZoom->isEnabled()) << "no cursor data";
    EXPECT_EQ(autoZoom->toolTip(), u"Record with Editable cursor enabled to suggest zooms from clicks."_qs);

    // Zooms are switched off before one is added: Add zoom must work in that state too and replace
    // the invitation with the controls.
    named<Switch>(panel, u"Enable zooms"_qs)->click();
    EXPECT_FALSE(model->zooms().enabled);
    awaitTask(model->waitForPreview());
    named<QPushButton>(panel, u"Add zoom"_qs)->click();
    awaitTask(model->waitForPreview());
    EXPECT_TRUE(sliderNamed(panel, u"Zoom"_qs)->isVisible());
    EXPECT_FALSE(named<QLabel>(panel, invitation)->isVisible());
}

// The still is taken at the focus time, but no later than one frame before the end of the source.
// At 30 frames per second and 10 s that limit is 9.967, so 9.99 and 10 both land there while 4
// stays 4. With no range to give a frame rate, 0.033 s stands for a frame. With no source length
// the focus time takes its place, so 4 becomes 4 - 1/30.
TEST(RecordingZoomControlsTest, StillFrameTimeStaysOneFrameBeforeTheEnd)
{
    const VideoTrimRange range(10, 30);
    struct Case {
        double focus;
        std::optional<double> source;
        std::optional<VideoTrimRange> range;
        double expected;
    };
    for (const Case& c : {Case{0, 10, range, 0}, Case{4, 10, range, 4}, Case{9.99, 10, range, 10 - 1 / 30.0},
                          Case{10, 10, range, 10 - 1 / 30.0}, Case{10, 10, std::nullopt, 10 - 0.033},
                          Case{4, std::nullopt, range, 4 - 1 / 30.0}})
        EXPECT_DOUBLE_EQ(RecordingZoomControls::stillTime(c.focus, c.source, c.range), c.expected) << c.focus;
}

TEST(RecordingZoomControlsTest, LoadsTheStillFrameOfTheSelectedFocusPoint)
{
    const test::EditorFolder folder(panelRecording());
    const auto model = folder.load();
    ASSERT_TRUE(model->applyZooms(RecordingZoomTrack{true, {panelZoom(1, 3)}}));
    awaitTask(model->waitForPreview());
    RecordingZoomControls panel(*model);
    panel.show();
    auto* status = named<QLabel>(panel, u"Loading original frame…"_qs);
    EXPECT_TRUE(status->isVisible());
    // Waits for either outcome, so a failed load is reported by the next check at once and not
    // after the full twenty seconds. The event loop keeps running meanwhile, which the panel needs
    // to receive its frame.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel.preview().isNull() || panel.previewFailed(); }, 20'000));
    EXPECT_FALSE(panel.previewFailed());
    EXPECT_LE(panel.preview().width(), 640);
    EXPECT_FALSE(status->isVisible());

    // Moving the point keeps the frame; the panel going away drops it.
    model->changeZoomFocus(0.2, 0.2);
    EXPECT_FALSE(panel.preview().isNull());
    panel.hide();
    panel.show();
    // Checked without returning to the event loop, so a newly requested still cannot have arrived;
    // a frame seen here would be one kept from before.
    EXPECT_TRUE(panel.preview().isNull());
}

// The cursor file is written before load() because the model reads it on construction. Hiding the
// cursor disables its style, size and smoothing, while the click highlight, the reset and the
// switch itself stay usable.
TEST(RecordingPointerControlsTest, ShowCursorOffDisablesTheCursorLookOnly)
{
    const test::EditorFolder folder(panelRecording());
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
    const auto model = folder.load();
    RecordingPointerControls panel(*model);
    panel.show();
    auto* size = sliderNamed(panel, u"Cursor size"_qs);
    EXPECT_EQ(valueText(size), u"1.50×"_qs);

    named<Switch>(panel, u"Show cursor"_qs)->click();
    EXPECT_FALSE(model->pointerOptions().visible);
    EXPECT_FALSE(named<QComboBox>(panel, u"Cursor style"_qs)->isEnabled());
    EXPECT_FALSE(size->isEnabled());
    EXPECT_FALSE(named<Switch>(panel, u"Smooth movement"_qs)->isEnabled());
    EXPECT_TRUE(named<Switch>(panel, u"Highlight clicks"_qs)->isEnabled());
    EXPECT_TRUE(named<QPushButton>(panel, u"Reset cursor"_qs)->isEnabled());
    EXPECT_TRUE(named<Switch>(panel, u"Show cursor"_qs)->isEnabled());

    // Reset brings back the recording's own options; the size drag is then one step.
    awaitTask(model->waitForPreview());
    named<QPushButton>(panel, u"Reset cursor"_qs)->click();
    // Back to the options stored with the track, size 1.5 included, and not to default-constructed
    // ones.
    EXPECT_EQ(model->pointerOptions(), test::shortPointerTrack().defaultOptions);
    awaitTask(model->waitForPreview());
    dragAcross(size);
    EXPECT_EQ(model->pointerOptions().size, 3);
    awaitTask(model->waitForPreview());
    model->undoEdit();
    // One undo passes over the intermediate sizes of the drag, back to the value before the press.
    EXPECT_EQ(model->pointerOptions().size, 1.5);

    // Closing the panel mid-drag saves the drag.
    awaitTask(model->waitForPreview());
    dragAcross(size, false);
    panel.hide();
    EXPECT_EQ(RecordingProjectStore::load(folder.video).pointer->size, 3);
    EXPECT_FALSE(model->hasUnsavedEdits());
}

// Every control edits one field and hands the model the full set of options, so each comparison
// also shows that the other fields kept their values.
TEST(RecordingCanvasControlsTest, FramingControlsSendWholeOptions)
{
    const test::EditorFolder folder(panelRecording());
    const auto model = folder.load();
    RecordingCanvasControls panel(*model);
    panel.show();
    auto* frame = named<Switch>(panel, u"Frame recording"_qs);
    auto* padding = sliderNamed(panel, u"Recording padding"_qs);
    auto* shadow = named<Switch>(panel, u"Recording drop shadow"_qs);
    auto* portrait = named<QAbstractButton>(panel, u"9:16 recording shape"_qs);
    auto* sunset = named<QAbstractButton>(panel, u"Sunset recording background"_qs);
    EXPECT_FALSE(padding->isEnabled());
    EXPECT_FALSE(shadow->isEnabled());
    EXPECT_FALSE(portrait->isEnabled());
    EXPECT_FALSE(sunset->isEnabled());
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(named<QPushButton>(panel, u"Reset recording canvas"_qs)->isEnabled());

    // Turning the frame on changes nothing but the enabled flag; background and shape are still
    // the defaults.
    frame->click();
    RecordingCanvasOptions expected;
    expected.enabled = true;
    EXPECT_EQ(model->canvas(), expected);
    sunset->click();
    portrait->click();
    expected.background = RecordingCanvasBackground::sunset;
    expected.format = RecordingCanvasFormat::portrait;
    EXPECT_EQ(model->canvas(), expected);
    EXPECT_TRUE(portrait->isChecked());
    const QList<QAbstractButton*> buttons = panel.findChildren<QAbstractButton*>();
    // Switches are left out of the count because they are checkable buttons too, and the frame
    // switch is on at this point.
    EXPECT_EQ(std::count_if(buttons.begin(), buttons.end(), [](QAbstractButton* b) { return b->isChecked() && !qobject_cast<Switch*>(b); }), 2)
        << "one shape and one background are current";

    dragAcross(padding);
    // Compared exactly, so the slider's top position has to convert to the very double 0.18 and
    // not to a close neighbour.
    EXPECT_EQ(model->canvas().padding, 0.18) << "the slider tops out at exactly 18%";
    EXPECT_EQ(valueText(padding), u"18%"_qs);
    EXPECT_EQ(RecordingProjectStore::load(folder.video).options.padding, 0.18);

    named<QPushButton>(panel, u"Reset recording canvas"_qs)->click();
    EXPECT_EQ(model->canvas(), RecordingCanvasOptions{});
    // Reset also turns the frame off, which disables the padding again.
    EXPECT_FALSE(padding->isEnabled());
}

TEST(RecordingCanvasControlsTest, ReadsOutPercentagesAndTheFramedSize)
{
    for (const auto& [fraction, text] : {std::pair{0.08, u"8%"_qs}, {0.085, u"8.5%"_qs}, {0.025, u"2.5%"_qs}, {0.18, u"18%"_qs}, {0.0, u"0%"_qs}})
        EXPECT_EQ(RecordingCanvasControls::percentText(fraction), text);

    // Opened but not loaded, so the recording's size is still unknown and the readout has to cope
    // with zero. The lookup is the check: named() fails the test if no label has this text.
    const test::EditorFolder folder(panelRecording());
    const auto unloaded = folder.open();
    RecordingCanvasControls before(*unloaded);
    EXPECT_TRUE(named<QLabel>(before, u"0 × 0 px"_qs));
}

// The two formats differ in more than the comma: decimal() keeps two places, so 1 reads 1,00,
// while percentText() keeps no needless ones.
TEST(RecordingZoomControlsTest, NumbersFollowTheUsersLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PanelText::decimal(1.25, QString(QChar(0x00D7))), u"1,25×"_qs);
    EXPECT_EQ(PanelText::decimal(1, u" s"_qs), u"1,00 s"_qs);
    EXPECT_EQ(RecordingCanvasControls::percentText(0.085), u"8,5%"_qs);
    // The default locale belongs to the whole process, and other tests expect a decimal point. The
    // checks above are EXPECTs, which do not leave the function on failure, so this line is still
    // reached.
    QLocale::setDefault(before);
}
