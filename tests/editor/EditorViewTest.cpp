/*
 * Checks that the toolbar, its popovers, the inspector, the context bar, the status bar and the
 * export sheet agree with two shared objects: the document, which holds the tool and the
 * selection, and EditorViewState, which holds what is open. The tests change either side, by a
 * click or by a setter, and then look at the other. Many widgets catch up when events are
 * processed, so settle() runs between a change and a check on what is visible or enabled. Checks
 * without it rely on the change taking effect at once.
 */
#include "ComparisonFixtures.h"
#include "EditorWindowFixture.h"

#include "capture/RecognizedTextView.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/views/ComparisonExportView.h"
#include "editor/views/ContextBar.h"
#include "editor/views/CropControls.h"
#include "editor/tools/ComparisonExportModel.h"
#include "editor/views/EditorStatusBar.h"
#include "editor/views/EditorView.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/MarkupFaceButton.h"
#include "editor/views/MarkupToolbar.h"
#include "pins/PinController.h"
#include "sharing/CloudShareButton.h"
#include "support/Eventually.h"
#include "support/FakeRecognizer.h"
#include "ui/MarkupButtonStyle.h"
#include "ui/PlainLabel.h"
#include "ui/Popover.h"
#include "ui/PullDownButton.h"

#include <QCursor>
#include <QHoverEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Gives short names to the parts of the window under test. All of them are looked up through the
// window on each call, so no pointer is kept between steps.
class EditorViewParts : public EditorWindowFixture {
protected:
    EditorView& view() const { return window->view(); }
    EditorViewState& state() const { return view().state(); }
    MarkupToolbar& bar() const { return *view().markupToolbar(); }
    EditorStatusBar& status() const { return *view().statusBar(); }
    static void settle() { QApplication::processEvents(); }

    // Every button of the bar and its popovers drawn selected, by title.
    QStringList selectedFaces() const
    {
        QStringList titles;
        for (const MarkupFaceButton* button : bar().findChildren<MarkupFaceButton*>()) {
            if (button->selected()) titles.append(button->title());
        }
        titles.sort();
        return titles;
    }
};

// Where the bar shows a tool, and how.
struct ToolFace {
    EditTool tool;
    const char* place; // "bar", "Shapes", "Cover" or "More"
    const char* title;
    const char* help;  // bar buttons only
    const char* symbol;
    const char* key;   // tool-menu rows only
};

// Holds 18 tools: eight on the bar, three under Shapes, two under Cover and five under More. The
// first test compares this total with the buttons it finds, so a new tool needs an entry here.
const ToolFace toolFaces[] = {
    {EditTool::select, "bar", "Select", "Move · V", "cursorarrow", ""},
    {EditTool::arrow, "bar", "Arrow", "Arrow · A", "arrow.up.right", ""},
    {EditTool::rectangle, "Shapes", "Rectangle", "", "rectangle", "R"},
    {EditTool::ellipse, "Shapes", "Ellipse", "", "circle", "O"},
    {EditTool::line, "Shapes", "Line", "", "line.diagonal", "L"},
    {EditTool::pen, "bar", "Draw", "Draw · P", "pencil.tip", ""},
    {EditTool::text, "bar", "Text", "Text · T", "textformat", ""},
    {EditTool::highlight, "bar", "Highlight", "Highlight · H", "highlighter", ""},
    {EditTool::number, "bar", "Steps", "Steps · N", "1.circle", ""},
    {EditTool::redact, "Cover", "Solid cover", "", "rectangle.fill", "X"},
    {EditTool::pixelate, "Cover", "Pixelate", "", "square.grid.3x3.fill", ""},
    {EditTool::crop, "bar", "Crop", "Crop · C", "crop", ""},
    {EditTool::magnify, "bar", "Magnify", "Magnified callout · M", "plus.magnifyingglass", ""},
    {EditTool::spotlight, "More", "Spotlight", "", "light.max", ""},
    {EditTool::erase, "More", "Erase object", "", "eraser", ""},
    {EditTool::smartSelect, "More", "Smart selection", "", "wand.and.rays", ""},
    {EditTool::ruler, "More", "Ruler", "", "ruler", ""},
    {EditTool::color, "More", "Pick color", "", "eyedropper", ""},
};

} // namespace

TEST_F(EditorViewParts, EveryToolHasItsTitleHelpSymbolKeyAndSelectedLook)
{
    for (const ToolFace& face : toolFaces) {
        SCOPED_TRACE(face.title);
        const QString place = QString::fromUtf8(face.place);
        MarkupFaceButton* button = nullptr;
        // The titles expected to look selected while this tool is current: the button alone for a
        // tool on the bar, the menu and its row for one under Shapes or Cover, and none for one
        // under More.
        QStringList selectedWhileCurrent;
        if (place == QLatin1String("bar")) {
            button = bar().toolButton(face.tool);
            ASSERT_TRUE(button);
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(face.help));
            EXPECT_EQ(button->accessibleName(), EditTools::label(face.tool));
            selectedWhileCurrent = {button->title()};
        } else if (place == QLatin1String("More")) {
            for (MarkupFaceButton* row : bar().moreRows()) {
                if (row->title() == QString::fromUtf8(face.title)) button = row;
            }
            ASSERT_TRUE(button);
        } else {
            for (MarkupFaceButton* row : bar().menuRows(place)) {
                if (row->title() == QString::fromUtf8(face.title)) button = row;
            }
            ASSERT_TRUE(button);
            EXPECT_EQ(button->key(), QString::fromUtf8(face.key));
            EXPECT_TRUE(button->toolTip().isEmpty());
            selectedWhileCurrent = {place, button->title()};
        }
        EXPECT_EQ(button->title(), QString::fromUtf8(face.title));
        EXPECT_EQ(button->symbol(), QString::fromUtf8(face.symbol));

        doc->selectTool(face.tool);
        settle();
        // Brings the list into the order that selectedFaces() uses. For the ellipse, Shapes and
        // Ellipse become Ellipse, Shapes.
        selectedWhileCurrent.sort();
        // The More button and its rows never look selected.
        EXPECT_EQ(selectedFaces(), selectedWhileCurrent);
        if (place != QLatin1String("bar") && place != QLatin1String("More")) { EXPECT_TRUE(button->checkmarkShown()); }
        // The Shapes button takes on the symbol of the current shape and goes back to its own when
        // another tool is chosen. Cover does the same, but its own symbol equals that of the solid
        // cover, so only pixelate makes the change visible.
        const QString shapes = bar().menuButton(MarkupToolbar::shapesTitle)->symbol();
        EXPECT_EQ(shapes, place == QLatin1String("Shapes") ? QString::fromUtf8(face.symbol) : QStringLiteral("square.on.circle"));
        const QString cover = bar().menuButton(MarkupToolbar::coverTitle)->symbol();
        EXPECT_EQ(cover, place == QLatin1String("Cover") ? QString::fromUtf8(face.symbol) : QStringLiteral("rectangle.fill"));
    }
    int rows = 0;
    for (const QString& title : {MarkupToolbar::shapesTitle, MarkupToolbar::coverTitle}) rows += int(bar().menuRows(title).size());
    // The bar has 26 face buttons in all. Taking away four that open something and four rows that
    // are no tools leaves the 18 of the table. A tool that is missing or shown twice breaks the
    // sum.
    EXPECT_EQ(int(std::size(toolFaces)), int(bar().findChildren<MarkupFaceButton*>().size()) - 4 - 4)
        << "every tool once, besides the two menus, More, Canvas and the four image and action rows";
    EXPECT_EQ(bar().moreButton()->toolTip(), QStringLiteral("More tools and actions"));
    EXPECT_EQ(bar().canvasButton()->toolTip(), QStringLiteral("Background, size and image transforms"));
    EXPECT_TRUE(bar().menuButton(MarkupToolbar::shapesTitle)->toolTip().isEmpty());
    EXPECT_EQ(rows, 5);
}

TEST_F(EditorViewParts, ChoosingAToolEndsTypingAndOneMenuIsOpenAtATime)
{
    QLineEdit* field = view().cropControls()->widthField();
    // The crop controls are shown only with the crop tool, and a hidden field could not take the
    // focus this test starts from.
    doc->selectTool(EditTool::crop);
    settle();
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    bar().toolButton(EditTool::arrow)->click();
    EXPECT_EQ(doc->tool(), EditTool::arrow);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(canvas()->hasFocus()) << "tool keys work right after a click on the bar";

    bar().menuButton(MarkupToolbar::shapesTitle)->click();
    settle();
    EXPECT_EQ(state().toolPopover(), MarkupToolbar::shapesTitle);
    EXPECT_TRUE(bar().menuPopover(MarkupToolbar::shapesTitle)->isVisible());
    // Writes the state directly, as no click is needed for the rule: it holds one popover title,
    // so naming Cover closes Shapes.
    state().setToolPopover(MarkupToolbar::coverTitle);
    settle();
    EXPECT_FALSE(bar().menuPopover(MarkupToolbar::shapesTitle)->isVisible());
    EXPECT_TRUE(bar().menuPopover(MarkupToolbar::coverTitle)->isVisible());
    bar().menuRows(MarkupToolbar::coverTitle).at(1)->click();
    settle();
    EXPECT_EQ(doc->tool(), EditTool::pixelate);
    EXPECT_EQ(state().toolPopover(), std::nullopt);
    EXPECT_FALSE(bar().menuPopover(MarkupToolbar::coverTitle)->isVisible());

    // The pointer went from a menu's button into its panel and on to the canvas: the button does not stay lit.
    MarkupFaceButton* shapes = bar().menuButton(MarkupToolbar::shapesTitle);
    // The hover is sent as an event, so it does not depend on where the pointer really is. No
    // leave event follows, and the button must notice by itself that the pointer has gone.
    QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), shapes->mapToGlobal(QPointF(5, 5)), QPointF(-1, -1));
    QApplication::sendEvent(shapes, &enter);
    ASSERT_TRUE(MarkupButtonStyle::of(shapes)->hovering());
    shapes->click();
    settle();
    // Moves the real pointer away from the button before the row is chosen, because the row's
    // click closes the panel and the button should then find the pointer elsewhere.
    QCursor::setPos(canvas()->mapToGlobal(canvas()->rect().center()));
    bar().menuRows(MarkupToolbar::shapesTitle).at(1)->click();
    settle();
    EXPECT_EQ(doc->tool(), EditTool::ellipse);
    EXPECT_FALSE(MarkupButtonStyle::of(shapes)->hovering());

    // The platform closing a popover clears the state.
    bar().moreButton()->click();
    settle();
    ASSERT_TRUE(bar().morePopover()->isVisible());
    // Closes the popover directly, the way the platform does after a click outside. The flag must
    // be cleared at once, otherwise the next click on More would close a popover that is already
    // gone instead of opening it.
    bar().morePopover()->close();
    EXPECT_FALSE(state().moreTools());
    bar().moreButton()->click();
    settle();
    bar().moreRows().at(3)->click(); // Erase object
    settle();
    EXPECT_EQ(doc->tool(), EditTool::erase);
    EXPECT_FALSE(state().moreTools());
    EXPECT_FALSE(bar().morePopover()->isVisible());
    // Erase belongs to More, and neither that button nor its rows look selected, so the whole bar
    // shows no selection.
    EXPECT_TRUE(selectedFaces().isEmpty());
}

TEST_F(EditorViewParts, CropDisablesOnlyMoreShareAndCanvasAndClosesTheInspectorForGood)
{
    // Opens the inspector first, so that its closing by the crop tool can be seen.
    bar().canvasButton()->click();
    settle();
    ASSERT_TRUE(state().showInspector());
    EXPECT_TRUE(view().inspector()->isVisible());
    EXPECT_EQ(view().inspector()->width(), EditorView::inspectorWidth);
    EXPECT_TRUE(bar().canvasButton()->selected());

    doc->selectTool(EditTool::crop);
    settle();
    EXPECT_FALSE(state().showInspector());
    EXPECT_FALSE(view().inspector()->isVisible());
    EXPECT_TRUE(view().cropControls()->isVisible()) << "the context bar shows the crop controls";
    QStringList disabled;
    for (const MarkupFaceButton* button : bar().findChildren<MarkupFaceButton*>()) {
        // Rows inside popovers are descendants of the bar but not its direct children. The parent
        // check leaves them out, so the list names just the buttons on the bar itself.
        if (button->parentWidget() == &bar() && !button->isEnabled()) disabled.append(button->title());
    }
    EXPECT_EQ(disabled, (QStringList{QStringLiteral("More"), QStringLiteral("Canvas")}));
    // The share button is no MarkupFaceButton and is missing from the list above, so it is checked
    // separately.
    EXPECT_FALSE(bar().shareButton()->isEnabled());

    doc->selectTool(EditTool::arrow);
    settle();
    EXPECT_FALSE(state().showInspector()) << "another tool does not reopen the inspector";
    EXPECT_FALSE(view().cropControls()->isVisible());
    EXPECT_TRUE(view().contextBar()->isVisible());
    EXPECT_TRUE(bar().moreButton()->isEnabled());
    EXPECT_TRUE(bar().shareButton()->isEnabled());
}

TEST_F(EditorViewParts, AResizableSelectionAsksForDetailsAndTheCanvasButtonOpensTheCanvasPage)
{
    const Annotation box = mark(EditTool::rectangle, {10, 10}, {80, 60});
    const Annotation arrow = mark(EditTool::arrow, {10, 10}, {80, 60});
    doc->add(box);
    doc->add(arrow);
    doc->selectTool(EditTool::select);
    // The arrow comes first because the details flag stays on once set: selecting the rectangle
    // turns it on, and clearing the selection does not turn it off. In the other order the check
    // on the arrow would fail.
    doc->setSelectedID(arrow.id);
    EXPECT_FALSE(state().showDetails()) << "an arrow has no size to edit";
    doc->setSelectedID(box.id);
    EXPECT_TRUE(state().showDetails());
    EXPECT_FALSE(state().showInspector()) << "a closed inspector stays closed";
    doc->setSelectedID(std::nullopt);
    EXPECT_TRUE(state().showDetails());
    // From a closed inspector the button opens it and turns the details off, so that the canvas
    // page shows.
    bar().canvasButton()->click();
    EXPECT_TRUE(state().showInspector());
    EXPECT_FALSE(state().showDetails());
    EXPECT_TRUE(bar().canvasButton()->selected());
    // The button looks selected only while the inspector is open on the canvas page. A click with
    // the details showing still closes the inspector; it does not switch to the canvas page.
    state().setShowDetails(true);
    EXPECT_FALSE(bar().canvasButton()->selected());
    bar().canvasButton()->click();
    EXPECT_FALSE(state().showInspector());
}

TEST_F(EditorViewParts, WhilePixelsAreProcessedOnlyTheCanvasAndStatusBarWork)
{
    // The popover is opened before the work begins, to show that starting it closes a panel that
    // is already open and does not merely block new clicks.
    bar().moreButton()->click();
    settle();
    ASSERT_TRUE(bar().morePopover()->isVisible());
    doc->setProcessingPixels(true);
    settle();
    EXPECT_FALSE(bar().isEnabled());
    EXPECT_FALSE(view().contextBar()->isEnabled());
    EXPECT_FALSE(view().inspector()->isEnabled());
    EXPECT_FALSE(bar().morePopover()->isVisible());
    EXPECT_TRUE(view().canvasView()->isEnabled());
    EXPECT_TRUE(status().isEnabled());
    EXPECT_TRUE(status().spinner()->isVisible());
    ASSERT_TRUE(status().cancelButton()->isVisible());
    EXPECT_TRUE(status().zoomInButton()->isEnabled());

    // Cancel stays usable since the status bar is not disabled with the rest. Clicking it ends the
    // processing state, which hides the spinner and enables the bar again.
    status().cancelButton()->click();
    settle();
    EXPECT_FALSE(status().spinner()->isVisible());
    EXPECT_FALSE(status().cancelButton()->isVisible());
    EXPECT_EQ(status().infoLabel()->text(), QStringLiteral("Canceled. Your screenshot is unchanged."));
    EXPECT_TRUE(bar().isEnabled());
}

TEST_F(EditorViewParts, NeverSmallerThanItsMinimumWithOrWithoutTheInspector)
{
    for (const bool inspector : {false, true}) {
        state().setShowInspector(inspector);
        settle();
        // A widget's minimum can come from an explicit size or from its layout. Taking the larger
        // value in each direction gives the limit that really applies.
        const QSize least = view().minimumSize().expandedTo(view().minimumSizeHint());
        EXPECT_GE(least.width(), 900);
        EXPECT_GE(least.height(), 580);
        // The other direction of the check: the layout must not ask for more than 900 either, with
        // the inspector open or closed, or the bars would force the window wider.
        EXPECT_LE(view().minimumSizeHint().width(), 900) << "the bars fit the smallest width";
        window->resize(900, 600);
        settle();
        EXPECT_GE(view().width(), 900);
    }
}

TEST_F(EditorViewParts, TheSnapSwitchIsBoundToTheDocument)
{
    QToolButton* snap = status().snapButton();
    EXPECT_EQ(snap->text(), QStringLiteral("Snap"));
    EXPECT_EQ(snap->accessibleName(), QStringLiteral("Snap annotations to alignment guides"));
    // Starts from whatever the document holds, so the test does not depend on the default. The
    // click checks the way from button to document, and the setter below checks the way back.
    const bool before = doc->snapToGuides();
    snap->click();
    EXPECT_EQ(doc->snapToGuides(), !before);
    EXPECT_EQ(MarkupButtonStyle::of(snap)->selected(), !before);
    doc->setSnapToGuides(before);
    EXPECT_EQ(snap->isChecked(), before);
    EXPECT_EQ(MarkupButtonStyle::of(snap)->selected(), before);
}

TEST_F(EditorViewParts, ThePinRowPinsTheEditedImageAndReportsInThePinControllersWords)
{
    // Clears the sentence first, so that the one compared at the end must come from pinning.
    doc->setInfo(QString());
    // The pin controller is shared by the whole process and may already hold pins. The test
    // therefore compares with the count before the click and expects one more.
    const qsizetype pinned = PinController::shared().state.session.pins.size();
    bar().moreButton()->click();
    settle();
    MarkupFaceButton* pin = bar().moreRows().last();
    ASSERT_EQ(pin->title(), QStringLiteral("Pin above windows"));
    EXPECT_EQ(pin->symbol(), QStringLiteral("pin"));
    pin->click();
    settle();
    EXPECT_FALSE(state().moreTools());
    EXPECT_FALSE(PinController::shared().state.message.isEmpty());
    EXPECT_EQ(doc->info(), PinController::shared().state.message);
    EXPECT_EQ(PinController::shared().state.session.pins.size(), pinned + 1);
}

TEST_F(EditorViewParts, TheGifSheetShowsWhileASnapshotIsHeldAndReportsItsFile)
{
    QTemporaryDir folder;
    // A marker sentence: it must survive a sheet that is closed without exporting and be replaced
    // by a successful export.
    doc->setInfo(QStringLiteral("Before."));
    state().setComparison(comparisonSnapshot(64, 48));
    settle();
    // QPointer turns null when the sheet is deleted. The wait after reject() needs this, because
    // the deletion may happen later than the call and a plain pointer would dangle.
    QPointer<ComparisonExportView> sheet = view().comparisonSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    sheet->reject();
    ASSERT_TRUE(test::eventually([&] { return !sheet; }));
    EXPECT_EQ(state().comparison(), std::nullopt);
    EXPECT_EQ(doc->info(), QStringLiteral("Before.")) << "closing without exporting reports nothing";

    state().setComparison(comparisonSnapshot(64, 48));
    settle();
    sheet = view().comparisonSheet();
    ASSERT_TRUE(sheet);
    // The frames are prepared in the background, so the test waits for them before it clicks
    // export.
    ASSERT_TRUE(test::eventually([&] { return sheet->model().frames().has_value(); }));
    // Gives the path that the save panel of the fixture will answer with, so no real dialog opens.
    // The final sentence names the file without its folder.
    panels->saveLocation = folder.filePath(QStringLiteral("Screenshot — before-after.gif"));
    sheet->findChild<QPushButton*>(QStringLiteral("export"))->click();
    // The state drops its snapshot when the export is done, which also ends the sheet. Waiting for
    // that makes sure the sentence is read after the file has been reported.
    ASSERT_TRUE(test::eventually([&] { return !state().comparison(); }));
    EXPECT_EQ(doc->info(), QStringLiteral("Exported Screenshot — before-after.gif."));
}
