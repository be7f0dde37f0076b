/*
 * Drives a shown editor window with simulated keys and mouse events and checks what reaches the
 * document, the library, the clipboard and the alerts. The tests cover shortcuts and Tab focus,
 * then what becomes of an edit when the window closes or the application quits, then which toolbar
 * items are enabled. A save finishes later, so its result is polled with test::eventually, while a
 * refusal can be checked at once. The crop tool often serves as a simple way to make a save
 * refuse. The revision starts at 0 and rises by one with each finished save, so an expected number
 * tells how many were written.
 */
#include "EditorWindowFixture.h"

#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorWindowToolbar.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/views/CropControls.h"
#include "editor/views/EditorView.h"
#include "editor/views/EditorViewState.h"

#include "library/Files.h"
#include "support/Eventually.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>

using namespace vesk;
using namespace vesk::testing;

namespace {

class EditorWindowKeys : public EditorWindowFixture {};

// The sentence for the shortcuts only; closing with the crop tool active gives a different one,
// ending in "before saving or closing."
const QString cropRefusal = QStringLiteral("Apply or cancel the crop before saving, copying or exporting.");

} // namespace

TEST_F(EditorWindowKeys, CtrlSCommitsTheTextBeingTypedAndSavesAndCtrlCCopiesTheFinishedPicture)
{
    // The cast is unchecked: it relies on the scroll view's widget being an EditorCanvas.
    auto& editorCanvas = static_cast<EditorCanvas&>(*canvas());
    doc->selectTool(EditTool::text);
    // The point is given in picture coordinates and converted, so the test does not depend on
    // where the window places the picture.
    editorCanvas.press(editorCanvas.viewPoint({50, 50}), Qt::NoModifier, 1);
    ASSERT_TRUE(editorCanvas.textEditor());
    QTest::keyClicks(editorCanvas.textEditor(), QStringLiteral("Note"));
    // The text editor may hold the focus here, so the shortcut has to work from inside it and turn
    // the typed text into an annotation before saving.
    type(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(test::eventually([&] { return revision() == 1; }));
    ASSERT_EQ(doc->annotations().size(), 1);
    EXPECT_EQ(doc->annotations().front().text, QStringLiteral("Note"));
    EXPECT_TRUE(canvas()->hasFocus()) << "tool keys work again after a save";

    type(Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(test::eventually([&] { return clipboard->storedPicture().has_value(); }));
    // Compares sizes only: the copy must be as large as a full render at scale 1.
    EXPECT_EQ(clipboard->storedPicture()->size(), doc->render(std::nullopt, 1, std::nullopt)->size());
    EXPECT_EQ(doc->info(), QStringLiteral("Copied image."));
}

TEST_F(EditorWindowKeys, CtrlSPressedWhileASaveWritesSavesTheEditsMadeMeanwhileOnceItIsDone)
{
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    type(Qt::Key_S, Qt::ControlModifier);
    // Holds straight after the key press: the save has begun and cannot report its end until
    // events are processed again.
    ASSERT_TRUE(doc->saving());
    doc->add(mark(EditTool::ellipse, {60, 60}, {90, 90}));
    // Pressed twice more: one save after the running one.
    type(Qt::Key_S, Qt::ControlModifier);
    // The first save carries the rectangle and makes revision 1. Both later presses share one
    // further save with the ellipse, making 2; a save for each press would end at 3.
    type(Qt::Key_S, Qt::ControlModifier);
    // Both conditions are needed: revision 2 alone could be seen while the document still counts
    // as saving.
    ASSERT_TRUE(test::eventually([&] { return revision() == 2 && !doc->saving(); }));
    EXPECT_TRUE(doc->isSaved());
    EXPECT_EQ(doc->info(), QStringLiteral("Saved to library. Your annotations remain editable."));

    // Pressed while a save writes with nothing edited meanwhile: nothing more is written.
    doc->add(mark(EditTool::line, {0, 90}, {99, 90}));
    type(Qt::Key_S, Qt::ControlModifier);
    // The first press already took the line into its save, so this one finds nothing new and the
    // revision stops at 3.
    type(Qt::Key_S, Qt::ControlModifier);
    // A save that wrote more would have begun as this one ended.
    ASSERT_TRUE(test::eventually([&] { return revision() == 3 && !doc->saving(); }));
    EXPECT_TRUE(doc->isSaved());
}

TEST_F(EditorWindowKeys, TheCropToolBlocksSaveAndCopyWithItsSentenceButNotUndo)
{
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    doc->selectTool(EditTool::crop);
    // Two modifier sets times two keys make four shortcuts: Ctrl+S, Ctrl+C, Ctrl+Shift+S and
    // Ctrl+Shift+C.
    for (const auto modifiers : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
        for (const int key : {Qt::Key_S, Qt::Key_C}) {
            // Cleared before each key, or the sentence left by the previous shortcut would let
            // this one pass.
            doc->setInfo(QString());
            type(key, modifiers);
            EXPECT_EQ(doc->info(), cropRefusal) << key << " " << modifiers.toInt();
        }
    }
    EXPECT_EQ(revision(), 0);
    EXPECT_EQ(clipboard->writes, 0);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    // Undo acts while the crop tool is still chosen and takes back the rectangle added before it.
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc->annotations().isEmpty());
}

TEST_F(EditorWindowKeys, CtrlDDuplicatesOnlyWithCtrlAlone)
{
    const Annotation box = mark(EditTool::rectangle, {10, 10}, {50, 50});
    doc->add(box);
    doc->selectTool(EditTool::select);
    doc->setSelectedID(box.id);
    // Each round adds one more modifier to Ctrl+D, and the single rectangle must stay single.
    for (const auto extra : {Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier}) {
        type(Qt::Key_D, Qt::ControlModifier | extra);
        EXPECT_EQ(doc->annotations().size(), 1) << extra;
    }
    // Shows that duplicating was possible all along, so the rounds above failed because of the
    // modifiers and not for want of a selection.
    ASSERT_TRUE(doc->canDuplicateAnnotation());
    type(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(doc->annotations().size(), 2) << doc->info().toStdString();
}

TEST_F(EditorWindowKeys, ATextFieldKeepsItsOwnUndoAndCropReturnButEscapeCancelsTheCrop)
{
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    doc->selectTool(EditTool::crop);
    QLineEdit* width = window->cropControls()->widthField();
    width->setFocus();
    width->selectAll();
    // Typed key by key because setText() would clear the field's undo history and leave Ctrl+Z
    // nothing to undo there.
    QTest::keyClicks(width, QStringLiteral("200"));
    type(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->annotations().size(), 1) << "Ctrl+Z belongs to the field";

    // Sets the value afresh, since the undo above has changed what the field holds.
    width->setText(QStringLiteral("200"));
    type(Qt::Key_Return);
    EXPECT_EQ(doc->tool(), EditTool::crop) << "Return in a field commits the field, not the crop";
    // Return moved only the selection to 200 wide; the picture itself stays 400 wide until the
    // crop is applied.
    EXPECT_EQ(doc->cropSelection()->width(), 200);
    EXPECT_EQ(doc->base().width(), 400);

    // Return may have moved the focus, so it is put back to make Escape start from the field.
    width->setFocus();
    type(Qt::Key_Escape);
    EXPECT_EQ(doc->tool(), EditTool::select);
    EXPECT_EQ(doc->base().width(), 400);
}

TEST_F(EditorWindowKeys, ReturnOnTheCanvasAppliesTheCrop)
{
    doc->selectTool(EditTool::crop);
    // The selection is in picture pixels, so applying it leaves a picture of 120 × 90, and the
    // subtitle must follow.
    doc->setCropSelection(QRectF(0, 0, 120, 90));
    canvas()->setFocus();
    type(Qt::Key_Return);
    EXPECT_EQ(doc->base().size(), QSize(120, 90));
    EXPECT_EQ(window->subtitle(), QStringLiteral("Vesk · 120 × 90"));
}

TEST_F(EditorWindowKeys, WhilePixelsAreProcessedCtrlKeysDoNothing)
{
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    // Only the flag is set; no pixel work runs, which keeps the blocked state steady for all three
    // keys.
    doc->setProcessingPixels(true);
    for (const int key : {Qt::Key_S, Qt::Key_Z, Qt::Key_C}) type(key, Qt::ControlModifier);
    EXPECT_EQ(revision(), 0);
    EXPECT_EQ(doc->annotations().size(), 1);
    EXPECT_EQ(clipboard->writes, 0);
    doc->setProcessingPixels(false);
}

// The canvas holds the keyboard from the start, with no ring. Tab, with nowhere else to go while the inspector
// is closed, shows the ring around it, and a click takes it away again. Reached by Tab from the inspector, a
// zoomed canvas keeps its scroll.
TEST_F(EditorWindowKeys, TabShowsThatTheCanvasHasTheKeyboardAndLeavesItsScroll)
{
    // Looks the ring up on each call and treats a missing one and a hidden one alike, as null.
    const auto ring = [&]() -> QWidget* {
        auto* indicator = window->findChild<QWidget*>(QStringLiteral("focusIndicator"));
        return indicator && indicator->isVisible() ? indicator : nullptr;
    };
    // The canvas rectangle is moved into window coordinates, since the ring's geometry is compared
    // as a position within the window.
    const auto onCanvas = [&] {
        return ring() && QRect(canvas()->mapTo(window.get(), QPoint()), canvas()->size()).contains(ring()->geometry());
    };
    EXPECT_FALSE(ring()) << "no ring when the editor opens";
    type(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), canvas());
    EXPECT_TRUE(onCanvas()) << "Tab shows where the keyboard is";
    QTest::mouseClick(canvas(), Qt::LeftButton, {}, canvas()->rect().center());
    EXPECT_FALSE(ring()) << "a click on the canvas puts the pointer in charge";
    type(Qt::Key_Tab);
    EXPECT_TRUE(onCanvas());

    window->view().state().setShowInspector(true);
    // Enlarges the picture past the view so there is something to scroll; with a range of 0 the
    // last check would prove nothing.
    window->zoomState().setZoom(4);
    QApplication::processEvents();
    CanvasScrollView* view = window->canvasView();
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    // The far corner is the furthest from the start, so a jump back to the origin when the canvas
    // gets the focus would show.
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    const QPoint scrolled(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
    // Counts the controls passed before the canvas comes round again. It stays 0 if the first Tab
    // lands on the canvas, and the limit of 100 ends the loop if the canvas is never reached.
    int stops = 0;
    do {
        type(Qt::Key_Tab);
    } while (QApplication::focusWidget() != canvas() && ++stops < 100);
    EXPECT_GT(stops, 0) << "the inspector's controls take the Tab key";
    EXPECT_EQ(QApplication::focusWidget(), canvas());
    EXPECT_TRUE(onCanvas());
    EXPECT_EQ(QPoint(view->horizontalScrollBar()->value(), view->verticalScrollBar()->value()), scrolled);
}

namespace {

// What a control is called: its accessible name, else its object name.
QString controlName(const QWidget* control)
{
    if (!control->accessibleName().isEmpty()) return control->accessibleName();
    // The class name is the last resort, so a control with no name still shows up readably in a
    // failed comparison.
    return control->objectName().isEmpty() ? QString::fromLatin1(control->metaObject()->className()) : control->objectName();
}

} // namespace

// From the canvas, Tab goes through every control of the window in reading order, row by row from the top,
// and comes back to the canvas; Shift+Tab goes the same way back. Undo and Redo are off with nothing to undo.
TEST_F(EditorWindowKeys, TabGoesThroughEveryControlInReadingOrderAndBackToTheCanvas)
{
    // The arrow tool brings up the option row that arrowOptions lists, so the expected order
    // depends on this choice.
    doc->selectTool(EditTool::arrow);
    QApplication::processEvents();
    // The walk starts at the canvas, so the status bar comes first and the window toolbar follows
    // after it.
    const QStringList statusBar{"Snap annotations to alignment guides", "Zoom out", "zoomMenu", "Zoom in", "fit"};
    const QStringList windowToolbar{"Copy image", "Export", "Done"};
    // "Canvas" with a capital is one of the tool controls; the lower-case "canvas" added below
    // stands for the drawing widget.
    const QStringList tools{"Move", "Arrow", "Shapes", "Draw", "Text", "Highlight", "Steps", "Cover", "Crop",
                            "Magnified callout", "More", "Upload & copy link", "Canvas"};
    const QStringList arrowOptions{"Red", "Orange", "Yellow", "Mint", "Blue", "Purple", "White", "Black", "Custom color",
                                   "widthMenu", "Outline arrow", "Solid arrow", "Both ends arrow", "Curved arrow"};
    const QStringList forwards = statusBar + windowToolbar + tools + arrowOptions + QStringList{"canvas"};
    // Leaves out the final "canvas", reverses the rest and puts "canvas" back at the end: a, b,
    // canvas becomes b, a, canvas. Both walks thus end where they began.
    QStringList backwards(forwards.rbegin() + 1, forwards.rend());
    backwards.append(QStringLiteral("canvas"));

    type(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), canvas()) << "the first Tab shows the canvas holds the keyboard";
    // The first walk ends on the canvas, which is where the backwards walk has to start.
    for (const auto& [modifiers, expected] : {std::pair(Qt::KeyboardModifiers(), forwards), std::pair(Qt::KeyboardModifiers(Qt::ShiftModifier), backwards)}) {
        QStringList reached;
        do {
            type(Qt::Key_Tab, modifiers);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused);
            // The drawing widget is recorded under a fixed word, whatever name it carries itself.
            reached.append(focused == canvas() ? QStringLiteral("canvas") : controlName(focused));
        } while (QApplication::focusWidget() != canvas() && reached.size() < 100);
        EXPECT_EQ(reached, expected) << (modifiers ? "backwards" : "forwards");
    }
}

// A button reached by Tab keeps the keyboard when pressed, and hands the canvas the keys it has no use for:
// the arrows nudge the selected mark, Delete removes it, a letter chooses a tool.
TEST_F(EditorWindowKeys, TheCanvasKeysWorkFromAButtonTheTabKeyWentTo)
{
    doc->add(mark(EditTool::arrow, {10, 10}, {50, 50}));
    doc->selectTool(EditTool::select);
    doc->setSelectedID(doc->annotations().front().id);
    QApplication::processEvents();
    ASSERT_TRUE(doc->selectedAnnotation());
    // This first Tab only shows the ring and leaves the focus on the canvas; the loop then does
    // the moving.
    type(Qt::Key_Tab);
    // Stops at the wanted button or, if it is never met, on return to the canvas, which the
    // assertion after the loop catches.
    do {
        type(Qt::Key_Tab);
    } while (controlName(QApplication::focusWidget()) != QLatin1String("Curved arrow") && QApplication::focusWidget() != canvas());
    QWidget* curve = QApplication::focusWidget();
    ASSERT_NE(curve, canvas());

    type(Qt::Key_Space);
    EXPECT_TRUE(doc->annotations().front().arrowControl) << "Space pressed the button";
    EXPECT_EQ(QApplication::focusWidget(), curve) << "the button keeps the keyboard";
    // Read after Space, so that only the two nudges count in the comparison below.
    const QPointF start = doc->annotations().front().start;
    type(Qt::Key_Right, Qt::ShiftModifier);
    type(Qt::Key_Down);
    // Shift+Right moves the mark by 10 and plain Down by 1, which together give (10, 1).
    EXPECT_EQ(doc->annotations().front().start, start + QPointF(10, 1));
    EXPECT_EQ(QApplication::focusWidget(), curve) << "the arrows move the mark, not the focus";
    type(Qt::Key_Delete);
    EXPECT_TRUE(doc->annotations().empty());
    type(Qt::Key_R);
    EXPECT_EQ(doc->tool(), EditTool::rectangle);
}

namespace {

class EditorWindowClosing : public EditorWindowFixture {};

} // namespace

TEST_F(EditorWindowClosing, NothingChangedClosesAtOnceAndWritesNothing)
{
    // The stored bytes are kept to show that the file was left alone, which an unchanged picture
    // size would not prove.
    const QByteArray stored = Files::readAll(picturePath());
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    // With the rectangle undone the document matches what is stored, and choosing a tool is not an
    // edit.
    doc->undo();
    doc->selectTool(EditTool::pen);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(alerts->shown.isEmpty());
    EXPECT_EQ(revision(), 0);
    EXPECT_EQ(Files::readAll(picturePath()), stored);
}

TEST_F(EditorWindowClosing, AnEditIsSavedOffTheMainThreadAndTheWindowClosesOnceItIsWritten)
{
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    // Connected before the first close, so no signal can be missed.
    QSignalSpy settled(window.get(), &EditorWindow::closeSettled);
    // close() returns false when the window ignores the close event; here it stays open and closes
    // itself later.
    EXPECT_FALSE(window->close()) << "the window waits for the save";
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(doc->saving());
    EXPECT_FALSE(window->close()) << "a second close waits for the same save";
    // Edits made while it saves are saved by the close in turn.
    doc->add(mark(EditTool::ellipse, {60, 60}, {90, 90}));
    ASSERT_TRUE(test::eventually([&] { return !window->isVisible(); }));
    EXPECT_TRUE(alerts->shown.isEmpty());
    // The rectangle's save gives revision 1 and the ellipse's gives 2.
    EXPECT_EQ(revision(), 2);
    // Two close attempts end in one signal, whose argument is true because the window did close.
    ASSERT_EQ(settled.size(), 1);
    EXPECT_TRUE(settled.front().front().toBool());
    // Both sides are brought to one format, because images that differ in format do not compare as
    // equal.
    EXPECT_EQ(QImage(picturePath()).convertToFormat(QImage::Format_ARGB32),
              doc->render(std::nullopt, 1, std::nullopt)->convertToFormat(QImage::Format_ARGB32))
        << "the library shows both marks";
}

// A logout's SIGTERM can be heard before the release of a drag already under way: the mark joins the edit.
TEST_F(EditorWindowClosing, AMarkStillBeingDrawnIsSavedWithTheEdit)
{
    auto& editorCanvas = static_cast<EditorCanvas&>(*canvas());
    doc->selectTool(EditTool::rectangle);
    // Pressed but not released, so the rectangle exists only as the canvas's draft and not yet as
    // an annotation.
    QTest::mousePress(&editorCanvas, Qt::LeftButton, {}, editorCanvas.viewPoint({20, 20}).toPoint());
    QTest::mouseMove(&editorCanvas, editorCanvas.viewPoint({80, 70}).toPoint());
    ASSERT_TRUE(editorCanvas.draft());
    EXPECT_TRUE(doc->annotations().empty());
    // The draft becomes an annotation within this call, before any release event; false means that
    // a save is still to finish.
    EXPECT_FALSE(window->prepareToQuitUnattended()) << "the quit waits for the save";
    ASSERT_EQ(doc->annotations().size(), 1);
    EXPECT_TRUE(test::eventually([&] { return revision() == 1; }));
}

TEST_F(EditorWindowClosing, ASaveThatFailsWhileWritingAsksAndDiscardCloses)
{
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    // Answers are button positions counted from 0, so 2 is "Discard this edit".
    alerts->answers = {2};
    EXPECT_FALSE(window->close());
    // The capture goes while its save is under way, so the save fails after close() has already
    // returned and the question comes later.
    model->remove(model->items().front());
    ASSERT_TRUE(test::eventually([&] { return !window->isVisible(); }));
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown.front().informativeText,
              QStringLiteral("Could not save. This capture is no longer in the library. Export your edit to keep a copy."));
}

TEST_F(EditorWindowClosing, AFailedSaveAsksAndEachButtonDoesItsPart)
{
    // The answer is the button's position; the other two fields say whether the window closes and
    // whether an export starts.
    struct Case {
        int answer;
        bool closes;
        bool exports;
    };
    for (const Case& c : {Case{0, false, false}, Case{1, false, true}, Case{2, true, false}}) {
        SCOPED_TRACE(c.answer);
        window->show();
        // With the crop tool active the save refuses at once, so close() asks and returns its
        // final result in the same call.
        doc->selectTool(EditTool::crop);
        alerts->shown.clear();
        alerts->answers = {c.answer};
        panels->saveRequests.clear();
        EXPECT_EQ(window->close(), c.closes);
        ASSERT_EQ(alerts->shown.size(), 1);
        const Alert& alert = alerts->shown.front();
        EXPECT_EQ(alert.message, QStringLiteral("Your edit could not be saved"));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Apply or cancel the crop before saving or closing."));
        EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Keep editing"), QStringLiteral("Export a copy…"),
                                              QStringLiteral("Discard this edit")}));
        EXPECT_EQ(window->isVisible(), !c.closes);
        // An export counts as started either when the document says so or when the save panel has
        // been asked for a file.
        EXPECT_EQ(doc->exporting() || !panels->saveRequests.isEmpty(), c.exports);
        EXPECT_EQ(revision(), 0);
        // Lets whatever the answer queued run before the next case clears the lists and shows the
        // window again.
        QTest::qWait(0);
    }
}

// A quit nobody can answer (SIGTERM at logout): no question, the quit goes on, the edit is kept in Recovery
// files, and the next start says where, once.
TEST_F(EditorWindowClosing, AnUnattendedQuitKeepsAnUnsavableEditInRecoveryAndTheNextStartSaysSo)
{
    window->show();
    doc->selectTool(EditTool::crop);
    const QString filename = model->items().front().filename;
    const QString idText = model->items().front().idText();
    // True means the quit need not wait: the save was refused at once, so nothing is still being
    // written.
    EXPECT_TRUE(window->prepareToQuitUnattended());
    EXPECT_TRUE(alerts->shown.isEmpty());
    EXPECT_EQ(revision(), 0);

    const QDir recovery(QDir(model->library()).filePath(QStringLiteral("Recovery")));
    const QStringList folders = recovery.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(folders.size(), 1);
    const QString folder = recovery.filePath(folders.first());
    // The folder holds the picture under its library file name and a .vesk file named after the
    // item's id.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), (QStringList{filename, idText + QStringLiteral(".vesk")}));
    // The picture is kept at full size, since the crop was never applied.
    EXPECT_EQ(QImage(QDir(folder).filePath(filename)).size(), QSize(400, 300));

    // Copied because the model is about to go. The window must go before it, as it points to the
    // model.
    const QString library = model->library();
    window.reset();
    model.reset();
    // Each temporary model stands for one start of the application and is gone at the end of its
    // statement. The first reports the kept edit, and the second, with the same library and
    // defaults, no longer does.
    EXPECT_EQ(AppModel(library, *defaults).status(),
              QStringLiteral("Vesk was closed while an edit could not be saved; the edit was kept in Recovery files at %1.").arg(folder));
    EXPECT_EQ(AppModel(library, *defaults).status(), QStringLiteral("Everything stays on your computer."));
}

TEST_F(EditorWindowClosing, AMinimisedWindowWhoseSaveFailsComesBackToAsk)
{
    doc->selectTool(EditTool::crop);
    window->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(window->prepareToClose());
    EXPECT_EQ(alerts->shown.size(), 1);
    // The window is restored because the question belongs to it and has to be seen.
    EXPECT_FALSE(window->isMinimized());
}

TEST_F(EditorWindowClosing, AHiddenWindowWhoseSaveFailsStaysWithoutAskingAndTheLibrarySaysWhy)
{
    doc->selectTool(EditTool::crop);
    window->hide();
    // Unlike a minimised window, a hidden one is not brought back; it refuses to close and leaves
    // the reason in the library's status.
    EXPECT_FALSE(window->prepareToClose());
    EXPECT_TRUE(alerts->shown.isEmpty());
    EXPECT_EQ(model->status(), QStringLiteral("Apply or cancel the crop before saving or closing."));
}

namespace {

class EditorToolbar : public EditorWindowFixture {
protected:
    // The enabled items, after the refresh that follows a change.
    QStringList enabled() const
    {
        QApplication::processEvents();
        QStringList names;
        // The result follows this order, so the expected lists must name their items in the same
        // order.
        for (const char* name : {"undo", "redo", "copy", "export", "done"}) {
            if (window->chrome().item(QString::fromLatin1(name))->isEnabled()) names.append(QString::fromLatin1(name));
        }
        return names;
    }
};

} // namespace

TEST_F(EditorToolbar, ItemsFollowTheStacksTheCropToolExportAndPixelWork)
{
    EXPECT_EQ(enabled(), (QStringList{"copy", "export", "done"}));
    doc->add(mark(EditTool::rectangle, {10, 10}, {50, 50}));
    EXPECT_EQ(enabled(), (QStringList{"undo", "copy", "export", "done"}));
    doc->selectTool(EditTool::crop);
    // Undo stays on during a crop, in step with Ctrl+Z, while copy, export and done wait for the
    // crop to end.
    EXPECT_EQ(enabled(), (QStringList{"undo"}));
    doc->selectTool(EditTool::select);
    doc->undo();
    // Undoing the only mark empties the undo stack and fills the redo stack, so the two items
    // change places.
    EXPECT_EQ(enabled(), (QStringList{"redo", "copy", "export", "done"}));
    doc->setExporting(true);
    // A running export turns off only the export item; pixel work, tried next, turns off all five.
    EXPECT_EQ(enabled(), (QStringList{"redo", "copy", "done"}));
    doc->setExporting(false);
    doc->setProcessingPixels(true);
    EXPECT_EQ(enabled(), QStringList());
    doc->setProcessingPixels(false);
}

TEST_F(EditorToolbar, ToolTipsAndSubtitle)
{
    EXPECT_EQ(window->chrome().item(QStringLiteral("done"))->toolTip(), QStringLiteral("Save edits and close"));
    EXPECT_EQ(window->chrome().item(QStringLiteral("copy"))->toolTip(), QStringLiteral("Copy"));
    EXPECT_EQ(window->chrome().subtitleLabel()->text(), QStringLiteral("Vesk · 400 × 300"));
    // The title is the name the capture was given when the fixture added it to the library.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Screenshot"));
}
