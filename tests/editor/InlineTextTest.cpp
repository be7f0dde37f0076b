/*
 * Checks typing text directly on the editor canvas: how the inline editor opens, when its text
 * reaches the document, and how it is placed and painted. Simulated key presses and canvas presses
 * drive real widgets in an active window, and results are read back from the document, from the
 * annotation being edited or from painted pixels. While the editor is open the typed text stays
 * out of the document; Ctrl+Return, an ordinary loss of focus or a press elsewhere stores it, and
 * Escape drops it. Each of these closes the editor, so the fixture's helpers ask the canvas for it
 * again at every use.
 */
#include "CanvasFixtures.h"

#include "editor/canvas/EditorInlineTextView.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Doubles as a sign that nothing has replaced the message since the editor opened, which the test
// for unchanged text relies on.
const QString typingHint = QStringLiteral("Type your note · Ctrl+Return to finish · Esc to cancel");

// A canvas in an active window, and a text box of 300 pixels' width at (100, 100).
class InlineText : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Focus decides when an edit is committed, so the tests need a window that really is
        // active. A failed wait ends the test before its body runs.
        rig.view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(rig.view.get()));
        box.id = QUuid::createUuid();
        box.tool = EditTool::text;
        box.start = QPointF(100, 100);
        box.end = QPointF(400, 180);
        box.ink = Ink{0, 0, 1, 1};
        box.width = 8;
        box.text = QStringLiteral("Hello");
    }

    EditorCanvas& canvas() { return rig.canvas(); }
    // Null while no text is being edited. The typing helpers below pass it on unchecked, so an
    // editor must be open before they are used.
    EditorInlineTextView* editor() { return canvas().textEditor(); }
    void type(const QString& text) { QTest::keyClicks(editor(), text); }
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(editor(), Qt::Key(key), modifiers); }
    // Opens the editor on the stored box.
    void editStored()
    {
        // The document has to hold the box first, so that a later commit or cancel can be compared
        // with a stored "Hello". Typing straight after this replaces the whole text: "Kept" ends
        // up stored as "Kept", not as "HelloKept".
        rig.doc->setAnnotations({box});
        canvas().beginText(box);
        ASSERT_TRUE(editor());
    }
    QString storedText() const { return rig.doc->annotations().value(0).text; }

    CanvasRig rig{std::shared_ptr<EditorDocument>(document(1000, 600))};
    Annotation box;
};

} // namespace

TEST_F(InlineText, ANewBoxIsTypedAndCommittedWithCtrlReturn)
{
    rig.doc->selectTool(EditTool::text);
    canvas().press(canvas().viewPoint({200, 200}), Qt::NoModifier, 1);
    ASSERT_TRUE(editor());
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(rig.doc->info(), typingHint);
    type(QStringLiteral("Hi"));
    // Return alone is part of the text and leaves the editor open; with Ctrl it commits. That is
    // how "Hi" and "there" become one annotation of two lines.
    key(Qt::Key_Return);
    type(QStringLiteral("there"));
    EXPECT_TRUE(rig.doc->annotations().isEmpty()) << "the document changes only at the commit";
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(editor());
    EXPECT_TRUE(canvas().hasFocus());
    ASSERT_EQ(rig.doc->annotations().size(), 1);
    EXPECT_EQ(storedText(), QStringLiteral("Hi\nthere"));
    EXPECT_EQ(rig.doc->tool(), EditTool::select);
    EXPECT_EQ(rig.doc->selectedID(), rig.doc->annotations().front().id);
    EXPECT_EQ(rig.doc->info(), QStringLiteral("Double-click text to edit."));
}

TEST_F(InlineText, EscapeCancelsANewBoxAndKeepsAnExistingOne)
{
    rig.doc->selectTool(EditTool::text);
    canvas().press(canvas().viewPoint({200, 200}), Qt::NoModifier, 1);
    type(QStringLiteral("Draft"));
    key(Qt::Key_Escape);
    EXPECT_FALSE(editor());
    EXPECT_TRUE(rig.doc->annotations().isEmpty());
    EXPECT_EQ(rig.doc->info(), QStringLiteral("Text edit cancelled."));

    // The second half starts from a stored box, where Escape has to bring back the old text and
    // not remove the annotation.
    editStored();
    type(QStringLiteral("Changed"));
    key(Qt::Key_Escape);
    EXPECT_EQ(storedText(), QStringLiteral("Hello"));
}

TEST_F(InlineText, UnchangedOrBlankTextChangesNothing)
{
    for (const QString& typed : {QStringLiteral("Hello"), QStringLiteral("   ")}) {
        SCOPED_TRACE(typed.toStdString());
        editStored();
        // Counted once the editor is open, so a difference afterwards can come only from the
        // typing or the commit.
        const auto undoSteps = rig.doc->undoStack().size();
        // A commit that stores text switches to the select tool, as the first test shows. Starting
        // from the rectangle tool makes that side effect visible if it happens here.
        rig.doc->setTool(EditTool::rectangle);
        type(typed);
        key(Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(storedText(), QStringLiteral("Hello"));
        EXPECT_EQ(rig.doc->undoStack().size(), undoSteps);
        EXPECT_EQ(rig.doc->tool(), EditTool::rectangle);
        EXPECT_EQ(rig.doc->info(), typingHint);
    }
}

TEST_F(InlineText, LeavingTheEditorCommitsButTheWindowGoingToTheBackgroundDoesNot)
{
    editStored();
    type(QStringLiteral("Kept"));
    // Both events are sent by hand to the same open editor, with the reasons Qt gives when the
    // window loses activation or a popup takes the focus. The editor must survive both before
    // clearFocus, an ordinary loss of focus, commits the text.
    QFocusEvent deactivated(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(editor(), &deactivated);
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(editor(), &popup);
    ASSERT_TRUE(editor());
    editor()->clearFocus();
    EXPECT_FALSE(editor());
    EXPECT_EQ(storedText(), QStringLiteral("Kept"));
}

TEST_F(InlineText, APressElsewhereCommitsAndThenActsAsAPress)
{
    editStored();
    type(QStringLiteral("Pressed"));
    // With the text tool the press would open a new box. With the select tool it lands at (700,
    // 500), well outside the box that ends at x = 400, and clears the selection.
    rig.doc->setTool(EditTool::select);
    canvas().press(canvas().viewPoint({700, 500}), Qt::NoModifier, 1);
    EXPECT_FALSE(editor());
    EXPECT_EQ(storedText(), QStringLiteral("Pressed"));
    EXPECT_EQ(rig.doc->selectedID(), std::nullopt) << "the press on empty image deselected afterwards";
}

TEST_F(InlineText, StyleKeysToggleAndUndoWhileTypingStepsBack)
{
    // Starts without any style, so the first style key has to create one. The weight then goes
    // from the default semibold to bold and on to regular; it does not return to semibold.
    box.textStyle.reset();
    editStored();
    key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(canvas().textAnnotation()->textStyle);
    EXPECT_EQ(canvas().textAnnotation()->textStyle->weight, TextWeight::bold) << "from the default semibold";
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(canvas().textAnnotation()->textStyle->weight, TextWeight::regular);
    key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(canvas().textAnnotation()->textStyle->weight, TextWeight::regular) << "Ctrl+Shift+B is no style key";

    key(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(canvas().textAnnotation()->textStyle->italic);
    EXPECT_TRUE(editor()->document()->defaultFont().italic());
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(canvas().textAnnotation()->textStyle->italic);
    EXPECT_FALSE(editor()->document()->defaultFont().italic()) << "undo restyles the text";
    key(Qt::Key_U, Qt::ControlModifier);
    // The text is still "Hello", yet the commit is not treated as unchanged: the new underline has
    // to reach the document.
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(rig.doc->annotations().front().textStyle->underline);
    EXPECT_EQ(storedText(), QStringLiteral("Hello"));
}

TEST_F(InlineText, TheEditorFollowsTheBoxAndTheZoom)
{
    editStored();
    // A lambda, because the text, the fitted box and the zoom all change during the test and the
    // rectangle must be worked out anew each time. toAlignedRect rounds outwards to whole pixels,
    // so a left edge at 150.5 becomes 150.
    const auto expected = [&] {
        const QRectF fitted = canvas().textAnnotation()->fittingText(editor()->toPlainText(), std::nullopt).textBounds();
        return canvas().viewRect(fitted).toAlignedRect();
    };
    EXPECT_EQ(editor()->geometry(), expected());
    const int oneLine = editor()->height();
    type(QStringLiteral(" and a line long enough to wrap inside a box of three hundred pixels"));
    EXPECT_GT(editor()->height(), oneLine) << "the box grows as the text wraps";
    EXPECT_EQ(editor()->geometry(), expected());

    // The zoom is written straight to the view, so layoutCanvas follows to bring the canvas and
    // its open editor up to date before they are compared.
    rig.view->zoom = 2;
    rig.view->layoutCanvas();
    EXPECT_EQ(editor()->geometry(), expected());
    EXPECT_EQ(editor()->appliedScale, canvas().imageScale());
}

// The bounding rectangle of the pixels in the area that are clearly the ink.
QRect inkBounds(const QImage& image, const QRect& area)
{
    // Starts as a null rectangle, which a union ignores, so the first matching pixel sets the
    // bounds by itself. Without a match the result stays null.
    QRect found;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pure yellow passes and the paper colour (90, 110, 130) does not. An edge pixel
            // blended half and half has a red of about 172 and is left out too, so soft glyph
            // edges do not widen the bounds.
            if (c.red() > 200 && c.green() > 200 && c.blue() < 100) found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

TEST(InlineTextLook, WhatIsTypedLooksAsItWillBeDrawnAtTheCanvasZoom)
{
    const QColor paper(90, 110, 130);
    CanvasRig rig{std::shared_ptr<EditorDocument>(new EditorDocument(solidImage(1000, 600, paper), captureItem(1000, 600), std::nullopt, nullptr))};
    rig.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.view.get()));
    rig.view->zoom = 1.5;
    rig.view->layoutCanvas();
    EditorCanvas& canvas = rig.canvas();
    Annotation box = mark(EditTool::text, {100, 100}, {400, 180}, 8);
    box.ink = Ink{1, 1, 0, 1};
    box.text = QStringLiteral("Hello there");
    rig.doc->setAnnotations({box});
    canvas.beginText(box);
    EditorInlineTextView* editor = canvas.textEditor();
    ASSERT_TRUE(editor);
    // Moves the caret behind the existing words, so that the typing below adds to them instead of
    // replacing them.
    QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
    // Typed line by line, so every new line is typed before the box has grown to hold it.
    QTest::keyClicks(editor, QStringLiteral(" and a line long enough to wrap"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("twice"));
    QApplication::processEvents();
    // Taken while the editor is still open and used again after the commit, so both pictures are
    // searched in the same place.
    const QRect area = canvas.viewRect(canvas.textAnnotation()->fittingText(editor->toPlainText(), std::nullopt).textBounds()).toAlignedRect();
    const QImage typing = paintedCanvas(canvas);
    EXPECT_EQ(typing.pixelColor(area.right() - 4, area.bottom() - 4), paper) << "a plain box shows the picture behind its words";
    const QRect typed = inkBounds(typing, area.adjusted(2, 2, -2, -2));

    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_FALSE(canvas.textEditor());
    const QRect drawn = inkBounds(paintedCanvas(canvas), area.adjusted(2, 2, -2, -2));
    // Two null rectangles would agree on every edge, so without this check the comparison could
    // pass with no ink found at all.
    ASSERT_FALSE(drawn.isEmpty());
    EXPECT_NEAR(typed.left(), drawn.left(), 2);
    EXPECT_NEAR(typed.top(), drawn.top(), 2) << "the first line stays in view";
    EXPECT_NEAR(typed.right(), drawn.right(), 3);
    EXPECT_NEAR(typed.bottom(), drawn.bottom(), 3);
}

TEST(InlineTextLook, CornerRadiusByStyleAndSize)
{
    Annotation box;
    box.tool = EditTool::text;
    AnnotationTextStyle marker;
    marker.appearance = TextAppearance::marker;
    // Marker boxes go from 2 to 4 as the scale doubles. A missing style is not the same as a
    // default one: at width 2 they give 3.6 and 2. The last rows cover extremes: a width of 100
    // gives 12, and a width that is not a number still gives a finite radius, 16 at scale 2.
    const struct {
        std::optional<AnnotationTextStyle> style;
        double width;
        double scale;
        double radius;
    } cases[] = {
        {marker, 8, 1, 2},         {marker, 8, 2, 4},
        {std::nullopt, 4, 1, 4},   {std::nullopt, 2, 1, 3.6}, {AnnotationTextStyle{}, 2, 1, 2},
        {AnnotationTextStyle{}, 1, 1, 1.6}, {AnnotationTextStyle{}, 100, 1, 12}, {std::nullopt, NAN, 2, 16},
    };
    for (const auto& c : cases) {
        box.textStyle = c.style;
        box.width = c.width;
        EXPECT_DOUBLE_EQ(EditorCanvas::textEditorRadius(box, c.scale), c.radius) << c.width << " at " << c.scale;
    }
}
