// The recording editor window offscreen: its header, its panels, its keys and what closing does.
#include "platform/Platform.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"
#include "recording/views/PlayerView.h"
#include "ui/PlainLabel.h"
#include "ui/Popover.h"
#include "ui/PullDownButton.h"
#include "videoeditor/model/VideoEditorModel.h"
#include "recording/edit/VideoTimecode.h"
#include "videoeditor/views/RecordingCanvasControls.h"
#include "videoeditor/views/RecordingEditorWindow.h"
#include "videoeditor/views/RecordingZoomControls.h"
#include "videoeditor/views/VideoEditorView.h"
#include "videoeditor/views/VideoTrimControls.h"

#include "VideoEditorFixtures.h"
#include "support/AwaitTask.h"
#include "support/Eventually.h"
#include "support/FakeAlerts.h"
#include "support/FakeFilePanels.h"
#include "support/PointerTrackFixture.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::awaitTask;
using Panel = VideoEditorView::Panel;

namespace {

// The title carries markup on purpose, so a label that rendered it as rich text would show
// something else than the header test expects. The 2560 × 1600 size is what the subtitle must
// print; it comes from this record, not from the video in the folder.
CaptureItem recordingItem()
{
    CaptureItem item;
    item.id = QUuid::createUuid();
    item.title = QStringLiteral("Onboarding <b>walkthrough</b>");
    item.filename = item.idText() + QStringLiteral(".mp4");
    item.width = 2560;
    item.height = 1600;
    item.isVideo = true;
    return item;
}

// An editor window shown over the folder's recording, loaded.
struct OpenEditor {
    // Returns once the window is active, the recording is loaded and its first preview is built.
    // Tests that set the focus rely on the active window, and tests that edit rely on the finished
    // load. The constructor cannot use gtest's ASSERT macros, which return from the function, so a
    // failed wait ends the whole program through qFatal.
    explicit OpenEditor(const test::EditorFolder& folder)
        : model(folder.open())
        , window(recordingItem(), model, false)
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) qFatal("the editor window was never shown");
        // The range comes before the pointer track is smoothed and the edits are read: wait for the whole load.
        if (!test::eventually([&] { return model->range().has_value() && !model->loading(); }))
            qFatal("the recording did not load");
        // The preview is a task of its own after the load. The refresh that follows brings the
        // widgets up to date with the model, so a test's first checks do not read the state from
        // before loading.
        awaitTask(model->waitForPreview());
        window.view().refreshNow();
    }

    VideoEditorView& view() { return window.view(); }

    // Declared before the window because the window is constructed from it. Members are destroyed
    // in reverse order, so the window goes first and its model is still held here while it does.
    std::shared_ptr<VideoEditorModel> model;
    RecordingEditorWindow window;
};

// The header's controls after the flexible space, in order, as shown.
QStringList headerControls(const VideoEditorView& view)
{
    // Walks the header's layout from left to right, so the result gives the order as well as the
    // presence of the buttons. A button missing from its row, or moved, changes the list.
    QStringList names;
    auto* row = qobject_cast<QBoxLayout*>(view.header()->layout());
    for (int at = 0; at < row->count(); ++at) {
        // Null for a layout item that is only space, hence the check below. isVisibleTo asks
        // whether the widget would show with its header, so a hidden button is left out even if
        // the header itself is not on screen. Labels drop out through the cast to a button.
        QWidget* widget = row->itemAt(at)->widget();
        if (widget && widget->isVisibleTo(view.header()) && qobject_cast<QAbstractButton*>(widget)) names.append(widget->objectName());
    }
    return names;
}

// The key goes to the given target, not to whichever widget has the focus. Tests that depend on
// who has the keyboard therefore set the focus themselves before they press.
void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(target, key, modifiers);
}

// Counts 0 when the model has no edits, so a test that expects two segments fails with a readable
// number instead of dereferencing nothing.
std::size_t segmentCount(const VideoEditorModel& model)
{
    return model.edits() ? model.edits()->segments.size() : 0;
}

} // namespace

// Opens the same recording twice, without and with a pointer file beside it. The one expected
// difference is cursorButton, which then stands between the zoom and canvas buttons.
TEST(VideoEditorView, HeaderShowsTheRecordAndItsControlsInOrder)
{
    for (const bool cursor : {false, true}) {
        SCOPED_TRACE(cursor ? "with cursor data" : "without cursor data");
        test::MediaFixture fixture;
        fixture.frames = 300; // the cursor fixture is ten seconds long
        const test::EditorFolder folder(fixture);
        // The file has to be in place before OpenEditor is constructed, because the constructor
        // loads the recording and waits for that load to end.
        if (cursor) {
            folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                                 RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
        }
        OpenEditor editor(folder);
        EXPECT_EQ(editor.window.windowTitle(), QStringLiteral("Vesk · Recording editor"));
        // The tags must appear as typed characters: a title is data from the record, not markup.
        EXPECT_EQ(editor.view().titleLabel()->text(), QStringLiteral("Onboarding <b>walkthrough</b>"));
        EXPECT_EQ(editor.view().subtitleLabel()->text(), QStringLiteral("Screen recording · 2560 × 1600 px"));
        EXPECT_EQ(editor.view().subtitleLabel()->textFormat(), Qt::PlainText);
        const QStringList expected = cursor ? QStringList{"zoomButton", "cursorButton", "canvasButton", "gifMenu", "exportMP4"}
                                            : QStringList{"zoomButton", "canvasButton", "gifMenu", "exportMP4"};
        EXPECT_EQ(headerControls(editor.view()), expected);
        EXPECT_EQ(editor.view().exportButton()->text(), QStringLiteral("Export MP4…"));
        EXPECT_TRUE(editor.view().header()->isEnabled());
        EXPECT_EQ(editor.view().minimumSize(), QSize(800, 650));
        EXPECT_GE(editor.view().playerView()->minimumHeight(), 220);
        // Nobody is typing when the window opens.
        EXPECT_FALSE(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    }
}

// Builds the view directly, without OpenEditor, because OpenEditor returns after loading and the
// first check needs the state before it. The test then follows one view through loading,
// exporting, cancelling and a preview that fails.
TEST(VideoEditorView, LoadingAndExportingDisableTheHeaderAndAFailedPreviewOnlyTheExports)
{
    const test::EditorFolder folder(test::fourSeconds());
    auto model = std::shared_ptr<VideoEditorModel>(folder.open());
    VideoEditorView view(recordingItem(), model);
    // The view is refreshed by hand before each group of checks, so the widgets reflect the
    // model's state at that moment and not at some earlier one.
    view.refreshNow();
    EXPECT_FALSE(view.header()->isEnabled()) << "nothing to open or export before the recording loads";

    auto panels = std::make_shared<test::FakeFilePanels>();
    // The fake panel answers with this path, so the click on the export button further down can
    // start an export without a dialog.
    panels->saveLocation = folder.folder.filePath(QStringLiteral("clip.mp4"));
    Platform::setFilePanels(panels);
    view.resize(1000, 780);
    view.show();
    ASSERT_TRUE(test::eventually([&] { return model->range().has_value(); }));
    awaitTask(model->waitForPreview());
    view.refreshNow();
    ASSERT_TRUE(view.header()->isEnabled());

    view.exportButton()->click();
    // Checked without waiting: the export must already count as running when the click returns. If
    // it did not, the disabled header below would prove nothing.
    ASSERT_TRUE(model->exporting());
    view.refreshNow();
    EXPECT_FALSE(view.header()->isEnabled());
    EXPECT_FALSE(view.preview()->isEnabled());
    EXPECT_TRUE(view.trimControls()->isEnabled()) << "the trim controls hold Cancel";
    // Cancelling is a request, and exporting() may stay true for a while after it. The wait keeps
    // the next checks from reading the header too early.
    model->cancelExport();
    ASSERT_TRUE(test::eventually([&] { return !model->exporting(); }));
    view.refreshNow();
    EXPECT_TRUE(view.header()->isEnabled());
    EXPECT_TRUE(view.preview()->isEnabled());

    // A preview that cannot be built: no export, but every panel still opens.
    QFile::remove(folder.video);
    // The video has just been removed, so building the preview again has nothing to read. The
    // range loaded earlier remains, which is why the canvas panel can still open while both
    // exports are disabled.
    model->retryPreview();
    awaitTask(model->waitForPreview());
    ASSERT_TRUE(model->canvasPreviewFailed());
    view.refreshNow();
    EXPECT_FALSE(view.gifMenu()->isEnabled());
    EXPECT_FALSE(view.exportButton()->isEnabled());
    EXPECT_TRUE(view.panelButton(Panel::canvas)->isEnabled());
    view.panelButton(Panel::canvas)->click();
    ASSERT_TRUE(view.showing(Panel::canvas));
    EXPECT_TRUE(view.popover(Panel::canvas)->findChild<RecordingCanvasControls*>());
    // No editor window owns this view, so the test itself tells the view that it is going away,
    // and that must close the model.
    view.disappear();
    EXPECT_TRUE(model->closed());
}

// A panel button is a toggle: the first click opens and the second closes. openZoom goes one way,
// so calling it on an open panel must leave the panel open.
TEST(VideoEditorView, PanelButtonsToggleTheirOwnPanelAndTheZoomChipsOnlyOpen)
{
    const test::EditorFolder folder(test::fourSeconds());
    OpenEditor editor(folder);
    VideoEditorView& view = editor.view();

    QPushButton* zoom = view.panelButton(Panel::zoom);
    QTest::mouseClick(zoom, Qt::LeftButton);
    ASSERT_TRUE(view.showing(Panel::zoom));
    EXPECT_TRUE(view.popover(Panel::zoom)->isVisible());
    EXPECT_TRUE(view.popover(Panel::zoom)->findChild<RecordingZoomControls*>());
    // Opening one panel must not raise the flag of another.
    EXPECT_FALSE(view.showing(Panel::canvas));
    view.openZoom();
    EXPECT_TRUE(view.showing(Panel::zoom)) << "the zoom chips never close the panel";
    QTest::mouseClick(zoom, Qt::LeftButton);
    EXPECT_FALSE(view.showing(Panel::zoom));

    // Dismissing the panel (a click outside it, Escape) clears its flag.
    view.openZoom();
    ASSERT_TRUE(view.showing(Panel::zoom));
    // Closes the popover itself, past the view's button and setShowing. The view has to notice, or
    // it would go on reporting a panel that is no longer on screen; opening it again afterwards
    // shows that both are back in step.
    view.popover(Panel::zoom)->close();
    EXPECT_FALSE(view.showing(Panel::zoom));
    view.openZoom();
    EXPECT_TRUE(view.showing(Panel::zoom));
}

// Picking a size or a rate changes the model's options and nothing else. The export action is what
// asks for a file name.
TEST(VideoEditorView, GifMenuPicksSizeAndRateAndExportsWithThem)
{
    const test::EditorFolder folder(test::fourSeconds());
    OpenEditor editor(folder);
    VideoEditorView& view = editor.view();
    auto panels = std::make_shared<test::FakeFilePanels>();
    Platform::setFilePanels(panels);

    QStringList labels;
    // The headings "Longest edge" and "Frame rate" are actions too, and the separator is one with
    // an empty text, which is the QString() in the expected list.
    for (QAction* action : view.gifMenu()->pullDownMenu()->actions()) labels.append(action->text());
    EXPECT_EQ(labels, (QStringList{"Longest edge", "480 px", "720 px", "960 px", "Frame rate", "5 fps", "10 fps", "15 fps",
                                   "20 fps", QString(), "Export GIF…"}));
    EXPECT_EQ(view.gifSizes()->objectName(), QStringLiteral("GIF size"));
    EXPECT_EQ(view.gifRates()->objectName(), QStringLiteral("GIF frame rate"));

    // The group holds the choices without their heading, so index 0 is 480 px and, in the rates,
    // index 3 is 20 fps after 5, 10 and 15.
    view.gifSizes()->actions().at(0)->trigger(); // 480 px
    view.gifRates()->actions().at(3)->trigger(); // 20 fps
    EXPECT_EQ(editor.model->gifOptions(), (RecordingGIFOptions{480, 20}));
    view.refreshNow();
    // The check marks are compared after a refresh, so they show what the model holds as well as
    // what was triggered.
    EXPECT_TRUE(view.gifSizes()->actions().at(0)->isChecked());
    EXPECT_TRUE(view.gifRates()->actions().at(3)->isChecked());
    EXPECT_TRUE(panels->saveRequests.isEmpty()) << "picking exports nothing";

    view.exportGifAction()->trigger();
    ASSERT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests.first().nameFieldValue, QStringLiteral("Vesk-recording.gif"));
}

// Follows one window through typing, undo and redo, typed bounds and an export. The steps build on
// each other: the split made here is what the undo cases count, and the 3-second end is saved on
// top of it.
TEST(RecordingEditorWindow, KeyTableLeavesTypingToTheFieldsAndSavesTypedBounds)
{
    const test::EditorFolder folder(test::fourSeconds());
    OpenEditor editor(folder);
    VideoEditorModel& model = *editor.model;
    QWidget* view = &editor.view();
    // Splitting the four-second recording at 2 gives two segments, so a single undo shows as a
    // count of 1.
    model.seek(2);
    model.split();
    ASSERT_EQ(segmentCount(model), 2u);

    // Ctrl+Z with a field being typed in is the field's own undo.
    QLineEdit* start = editor.view().trimControls()->startField();
    // The typed character gives the field something of its own to undo. The segment count staying
    // at 2 shows that the split was not undone in its place.
    start->setFocus();
    QTest::keyClicks(start, QStringLiteral("9"));
    press(start, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(segmentCount(model), 2u);

    // One press of Z with the given modifiers and the number of segments expected after it.
    struct Case {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::size_t segments;
    };
    view->setFocus();
    // Each case starts from the state the one before left behind, so the order matters: 2 and 2
    // while the wrong modifiers are ignored, 1 after the undo, 2 again after the redo.
    for (const Case& step : {Case{"Ctrl+Super+Z is not undo", Qt::ControlModifier | Qt::MetaModifier, 2},
                             Case{"Ctrl+Alt+Z is not undo", Qt::ControlModifier | Qt::AltModifier, 2},
                             Case{"Ctrl+Z undoes", Qt::ControlModifier, 1},
                             Case{"Ctrl+Shift+Z redoes", Qt::ControlModifier | Qt::ShiftModifier, 2}}) {
        press(view, Qt::Key_Z, step.modifiers);
        EXPECT_EQ(segmentCount(model), step.segments) << step.name;
        // While the preview is rebuilt the keys are not the history's.
        awaitTask(model.waitForPreview());
    }

    // An end time typed and left: Ctrl+S applies it, and a bad one is refused with the typed-bounds sentence.
    QLineEdit* end = editor.view().trimControls()->endField();
    // Nine seconds lies past the end of a four-second recording, so these bounds must be refused
    // when they are applied. The first Ctrl+S goes to the field while it has the focus and must
    // not apply them.
    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, QStringLiteral("00:09.000"));
    press(end, Qt::Key_S, Qt::ControlModifier);
    EXPECT_NE(model.message(), VideoEditorModel::typedBoundsSentence()) << "while typing, Ctrl+S is left to the field";
    // Moving the focus to the view ends the typing; the same key now belongs to the window. The
    // refusal leaves the range's end at 4.
    view->setFocus();
    press(view, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(model.message(), VideoEditorModel::typedBoundsSentence());
    EXPECT_EQ(model.range()->end, 4);

    end->setFocus();
    end->selectAll();
    QTest::keyClicks(end, QStringLiteral("00:03.000"));
    view->setFocus();
    press(view, Qt::Key_S, Qt::ControlModifier);
    // The accepted end is checked in two places: in the model, and in the project read back from
    // disk, which shows that Ctrl+S saved and did not merely apply.
    EXPECT_EQ(model.range()->end, 3);
    EXPECT_EQ(RecordingProjectStore::load(folder.video).selection->end, 3);

    // While an export runs the keys are not the history's.
    auto panels = std::make_shared<test::FakeFilePanels>();
    panels->saveLocation = folder.folder.filePath(QStringLiteral("clip.mp4"));
    Platform::setFilePanels(panels);
    model.chooseExport(RecordingExport::Format::mp4());
    ASSERT_TRUE(model.exporting());
    // Copies, not references, so that a change made by the key press would show in the comparison.
    // There is history to undo at this point, so unchanged edits mean the key was ignored.
    const RecordingEdits before = *model.edits();
    const VideoTrimRange range = *model.range();
    press(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.edits(), before);
    EXPECT_EQ(model.range(), range);
    model.cancelExport();
    EXPECT_TRUE(test::eventually([&] { return !model.exporting(); }));
}

// The shortcuts must work while a panel has the keyboard, and yield again as soon as a text field
// in that panel has it.
TEST(RecordingEditorWindow, KeyTableReachesTheEditorFromItsPanels)
{
    test::MediaFixture fixture;
    fixture.frames = 300; // the cursor fixture is ten seconds long
    const test::EditorFolder folder(fixture);
    // Written before the editor opens, so that the pointer panel has data to work on.
    folder.writeSideFile(RecordingPointerStore::cursorPath(folder.video),
                         RecordingPointerStore::data(test::shortPointerTrack(), folder.video));
    OpenEditor editor(folder);
    VideoEditorModel& model = *editor.model;
    model.seek(0.5);
    model.addZoom(); // the zoom panel then holds time fields
    awaitTask(model.waitForPreview());
    model.seek(5);
    model.split();
    ASSERT_EQ(segmentCount(model), 2u);
    // A panel and an end time to save from it. The times fall from 9 to 7 within the ten-second
    // recording, so each save has a new value to apply, and the last leaves the end at 7 for the
    // check after the loop.
    struct Case {
        Panel panel;
        double typedEnd;
    };
    for (const Case& c : {Case{Panel::zoom, 9}, Case{Panel::pointer, 8}, Case{Panel::canvas, 7}}) {
        SCOPED_TRACE(int(c.panel));
        editor.view().setShowing(c.panel, true);
        Popover* popover = editor.view().popover(c.panel);
        ASSERT_TRUE(popover);
        // A button of the panel has the keyboard: the keys are the window's.
        auto* button = popover->findChild<QAbstractButton*>();
        ASSERT_TRUE(button);
        button->setFocus();
        // Undo followed by redo must come back to exactly these edits and this range, whichever
        // change was the latest in this round.
        const RecordingEdits edits = *model.edits();
        const VideoTrimRange range = *model.range();
        press(button, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(model.canRedo()) << "Ctrl+Z undoes";
        // Redo waits for the preview that undo set off, because the history keys are not acted on
        // while a preview is being rebuilt.
        awaitTask(model.waitForPreview());
        press(button, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(model.canRedo()) << "Ctrl+Shift+Z redoes";
        EXPECT_EQ(*model.edits(), edits);
        EXPECT_EQ(*model.range(), range);
        awaitTask(model.waitForPreview());
        // Set through the model and not by typing, so the focus stays on the panel's button and
        // the key press still comes from there.
        model.setEndText(VideoTimecode::string(c.typedEnd));
        press(button, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(model.range()->end, c.typedEnd) << "Ctrl+S saves what was typed";
        // Closed before the next round so that the panels are tested one at a time.
        editor.view().setShowing(c.panel, false);
    }

    // Typing in a time field of the zoom panel, Ctrl+S is left to the field.
    editor.view().setShowing(Panel::zoom, true);
    auto* zoomStart = editor.view().popover(Panel::zoom)->findChild<QLineEdit*>();
    ASSERT_TRUE(zoomStart);
    zoomStart->setFocus();
    // Six seconds would be accepted if it were applied. The range still ending at 7 therefore
    // shows that Ctrl+S was left to the field.
    model.setEndText(QStringLiteral("00:06.000"));
    press(zoomStart, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(model.range()->end, 7);
}

TEST(RecordingEditorWindow, PanelsOpenWholeInsideTheWindowAndTheZoomPanelTakesTheHeightItNeeds)
{
    const test::EditorFolder folder(test::fourSeconds());
    OpenEditor editor(folder);
    VideoEditorModel& model = *editor.model;
    // With a zoom in the recording the panel has that zoom's controls to show, which makes its
    // content tall enough for the height checks below.
    model.addZoom();
    awaitTask(model.waitForPreview());
    const QRect window = editor.window.geometry();
    for (const Panel panel : {Panel::zoom, Panel::canvas}) {
        SCOPED_TRACE(int(panel));
        editor.view().setShowing(panel, true);
        Popover* popover = editor.view().popover(panel);
        ASSERT_TRUE(popover);
        // Only the left and right edges are compared with the window; the zoom panel's height has
        // its own checks further down.
        EXPECT_LE(popover->geometry().right(), window.right()) << "the panel runs past the window's edge";
        EXPECT_GE(popover->geometry().left(), window.left());
        editor.view().setShowing(panel, false);
    }

    // Its content, not the scroll area's usual hint of 24 lines, sets the zoom panel's height, up to 650.
    editor.view().setShowing(Panel::zoom, true);
    auto* zoom = editor.view().popover(Panel::zoom)->findChild<RecordingZoomControls*>();
    ASSERT_TRUE(zoom);
    // The content's height plus the frame above and below it, capped at 650. With a frame of 1,
    // content of 600 asks for 602, and content of 700 asks for 650.
    const int wanted = std::min(zoom->widget()->sizeHint().height() + 2 * zoom->frameWidth(), 650);
    // Guards the test itself: with little content, a panel of the wrong height could still pass
    // the comparison below.
    EXPECT_GT(wanted, 450);
    // A low screen may make the panel shorter, with 40 pixels allowed for margins. With 600
    // available, a panel that wants 650 must still be at least 560 high.
    const int room = zoom->screen()->availableGeometry().height();
    EXPECT_GE(zoom->height(), std::min(wanted, room - 40)) << "the panel scrolls with room to spare";
    EXPECT_LE(zoom->height(), 650);
}

// Closing first tries to save. If that works, the window goes without a question; if not, the
// user's answer decides whether it closes.
TEST(RecordingEditorWindow, ClosingSavesOrLetsTheUserChoose)
{
    auto alerts = std::make_shared<test::FakeAlerts>();
    Platform::setAlerts(alerts);
    auto panels = std::make_shared<test::FakeFilePanels>();
    Platform::setFilePanels(panels);

    {
        SCOPED_TRACE("everything saved");
        const test::EditorFolder folder(test::fourSeconds());
        OpenEditor editor(folder);
        editor.model->seek(2);
        editor.model->split();
        EXPECT_TRUE(editor.window.close());
        EXPECT_TRUE(alerts->shown.isEmpty());
        EXPECT_TRUE(editor.model->closed());
        // Read back from disk after the window has closed, so the split is shown to have been
        // saved.
        EXPECT_EQ(RecordingProjectStore::load(folder.video).edits->segments.size(), 2u);
    }

    // The recording changed on disk after an edit: nothing can be saved.
    struct Case {
        const char* name;
        int answer;
        bool closes;
    };
    // The fake gives answer 1 although that button is disabled. Even then the window must stay
    // open and no save panel may appear.
    for (const Case& step : {Case{"Keep editing", 0, false}, Case{"Export a copy… (offered disabled)", 1, false},
                             Case{"Discard these edits", 2, true}}) {
        SCOPED_TRACE(step.name);
        const test::EditorFolder folder(test::fourSeconds());
        OpenEditor editor(folder);
        editor.model->seek(2);
        editor.model->split();
        // The order matters. The split is made while the file is unchanged; the file is touched
        // next, so it is the change of start after it that cannot be saved and leaves unsaved
        // edits.
        folder.touchVideo();
        editor.model->changeStart(1);
        ASSERT_TRUE(editor.model->hasUnsavedEdits());
        // Both fakes live through the whole loop, so what the previous case recorded is cleared
        // before the one alert of this case is counted.
        alerts->shown.clear();
        alerts->answers = {step.answer};
        panels->saveRequests.clear();

        EXPECT_EQ(editor.window.close(), step.closes);
        ASSERT_EQ(alerts->shown.size(), 1);
        const Alert& alert = alerts->shown.first();
        EXPECT_EQ(alert.message, QStringLiteral("Your recording edits could not be saved"));
        EXPECT_EQ(alert.informativeText, *editor.model->canvasMessage());
        EXPECT_EQ(alert.buttons, (QStringList{"Keep editing", "Export a copy…", "Discard these edits"}));
        EXPECT_EQ(alert.disabledButtons, QList<int>{1}) << "no copy of a recording that changed";
        EXPECT_TRUE(panels->saveRequests.isEmpty());
        EXPECT_EQ(editor.window.isVisible(), !step.closes);
        EXPECT_EQ(editor.model->closed(), step.closes);
    }
}

// Here the typed end, not the file, stops the save, so a copy is still on offer. The test then
// goes on to a running export and a hidden window.
TEST(RecordingEditorWindow, RefusedTypedBoundsStillOfferACopyAndAHiddenWindowRefusesSilently)
{
    auto alerts = std::make_shared<test::FakeAlerts>();
    Platform::setAlerts(alerts);
    auto panels = std::make_shared<test::FakeFilePanels>();
    Platform::setFilePanels(panels);
    const test::EditorFolder folder(test::fourSeconds());
    OpenEditor editor(folder);
    // Nine seconds in a four-second recording: the bounds that closing will try to apply and have
    // refused.
    editor.model->setEndText(QStringLiteral("00:09.000"));

    // Chooses "Export a copy…", the button that was disabled when the recording had changed on
    // disk.
    alerts->answers = {1};
    EXPECT_FALSE(editor.window.close());
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().informativeText, VideoEditorModel::typedBoundsSentence());
    EXPECT_TRUE(alerts->shown.first().disabledButtons.isEmpty());
    // The copy is of the selection as typed, which the export refuses just as the save did.
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    EXPECT_EQ(editor.model->message(), VideoEditorModel::typedBoundsSentence());
    EXPECT_TRUE(editor.window.isVisible());
    EXPECT_FALSE(editor.model->closed());

    // One export at a time: while one runs, no copy is offered.
    editor.model->setEndText(QStringLiteral("00:04.000"));
    panels->saveLocation = folder.folder.filePath(QStringLiteral("clip.mp4"));
    editor.model->chooseExport(RecordingExport::Format::mp4());
    ASSERT_TRUE(editor.model->exporting());
    editor.model->setEndText(QStringLiteral("00:09.000"));
    alerts->shown.clear();
    alerts->answers = {0};
    EXPECT_FALSE(editor.window.close());
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.first().disabledButtons, QList<int>{1});
    // The export is ended before the last step, so that the typed bounds are what remains to stop
    // the close.
    editor.model->cancelExport();
    ASSERT_TRUE(test::eventually([&] { return !editor.model->exporting(); }));

    // The nine-second end is still typed, so there is a reason to refuse. prepareToClose must say
    // no without an alert, since a question from a window that is not shown would have nothing to
    // belong to.
    editor.window.hide();
    alerts->shown.clear();
    EXPECT_FALSE(editor.window.prepareToClose());
    EXPECT_TRUE(alerts->shown.isEmpty()) << "a window out of sight refuses without asking";
}
