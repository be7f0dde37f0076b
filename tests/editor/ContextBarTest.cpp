/*
 * Checks which controls the editor's context bar offers and what they do to the document. The
 * ContextBarContent tests ask for the content computed from a document, with no widget involved.
 * The ContextBarView tests put a real ContextBar over a document, change one of the two, let
 * queued events run and then look at child widgets by object name or at the document. The last
 * test needs a whole editor window, because it follows typing and keyboard focus between bar and
 * canvas.
 */
#include "EditorFixtures.h"
#include "EditorWindowFixture.h"

#include "support/Eventually.h"
#include "support/FakeClipboard.h"
#include "editor/canvas/EditorCanvas.h"
#include "editor/canvas/EditorInlineTextView.h"
#include "editor/canvas/EditorZoomState.h"
#include "editor/views/ArrowStylePicker.h"
#include "editor/views/ColorPalette.h"
#include "editor/views/ContextBar.h"
#include "editor/views/ContextBarContent.h"
#include "editor/views/EditorViewState.h"
#include "platform/Platform.h"
#include "ui/PlainLabel.h"
#include "ui/PullDownButton.h"
#include "ui/SegmentedPicker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;
using Group = ContextBarContent::Group;

namespace {

// Selects a new mark of the tool with the select tool active, as a click on the canvas would.
Annotation selectNewMark(EditorDocument& doc, EditTool tool, QRectF box = QRectF(10, 10, 60, 40))
{
    doc.selectTool(EditTool::select);
    Annotation annotation = mark(tool, box.topLeft(), box.bottomRight());
    // Nothing here sets the selection: add() is relied on to leave the new mark selected, and
    // callers read it back through selectedAnnotation(). The returned copy has the same id as the
    // mark in the document.
    doc.add(annotation);
    return annotation;
}

// Holds a bar with no window around it. Members are built in the order declared, which matters
// here: the view state takes the zoom, and the bar takes the document and the view state.
class ContextBarView : public ::testing::Test {
protected:
    // The platform clipboard is shared by the whole process, so TearDown removes the fake again
    // and later tests do not write into it.
    void SetUp() override { Platform::setClipboard(clipboard); }
    void TearDown() override { Platform::setClipboard(nullptr); }

    template <typename T = QWidget>
    T* part(const char* name) const
    {
        // Gives null when no child has that name or when it is not a T.
        return bar.findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const
    {
        const QWidget* widget = part(name);
        // The bar itself is not shown, so isVisible() would be false throughout; isVisibleTo()
        // tells whether the part would appear if the bar did. A name that matches nothing also
        // reads as not shown, so names in negative checks must be spelled exactly.
        return widget && widget->isVisibleTo(&bar);
    }
    // Delivers queued events, so that an update the bar has put off takes effect before its
    // widgets are checked.
    void settle() const { QCoreApplication::processEvents(); }

    std::shared_ptr<test::FakeClipboard> clipboard = std::make_shared<test::FakeClipboard>();
    std::shared_ptr<EditorDocument> doc = std::shared_ptr<EditorDocument>(document(400, 300));
    EditorZoomState zoom;
    EditorViewState state{zoom};
    ContextBar bar{doc, state};
};

// Adds nothing to the window fixture; it gives these tests a suite name of their own.
class ContextBarInWindow : public EditorWindowFixture {};

} // namespace

TEST(ContextBarContent, EveryToolChoosesItsGroupWithoutASelection)
{
    struct Case {
        EditTool tool;
        Group group;
        QString title;
    };
    const QList<Case> cases{
        {EditTool::select, Group::selectionHint, QStringLiteral("Move")},
        {EditTool::image, Group::imageNote, QStringLiteral("Add image")},
        {EditTool::magnify, Group::marking, QStringLiteral("Magnified callout")},
        {EditTool::arrow, Group::marking, QStringLiteral("Arrow")},
        {EditTool::line, Group::marking, QStringLiteral("Line")},
        {EditTool::rectangle, Group::marking, QStringLiteral("Rectangle")},
        {EditTool::ellipse, Group::marking, QStringLiteral("Ellipse")},
        {EditTool::text, Group::marking, QStringLiteral("Text")},
        {EditTool::pen, Group::marking, QStringLiteral("Draw")},
        {EditTool::highlight, Group::marking, QStringLiteral("Highlight")},
        {EditTool::number, Group::marking, QStringLiteral("Steps")},
        {EditTool::spotlight, Group::hint, QStringLiteral("Spotlight")},
        {EditTool::redact, Group::hint, QStringLiteral("Solid cover")},
        {EditTool::pixelate, Group::pixelateNote, QStringLiteral("Pixelate")},
        {EditTool::erase, Group::hint, QStringLiteral("Erase object")},
        {EditTool::smartSelect, Group::smartSelect, QStringLiteral("Smart selection")},
        {EditTool::crop, Group::crop, QStringLiteral("Crop")},
        {EditTool::ruler, Group::marking, QStringLiteral("Ruler")},
        {EditTool::color, Group::hint, QStringLiteral("Pick color")},
    };
    // A tool added to the editor fails here until the table has a row for it.
    ASSERT_EQ(cases.size(), EditTools::allCases().size());
    // One document serves all rows. It has no marks, so the active tool alone decides the content.
    auto doc = document(200, 100);
    for (const Case& c : cases) {
        doc->selectTool(c.tool);
        const ContextBarContent content = ContextBarContent::of(*doc);
        SCOPED_TRACE(EditTools::rawValue(c.tool).toStdString());
        EXPECT_EQ(content.tool, c.tool);
        EXPECT_EQ(content.group, c.group);
        EXPECT_EQ(content.title, c.title);
        // Crop is the one tool whose content has no flexible space.
        EXPECT_EQ(content.flexibleSpace, c.tool != EditTool::crop);
        EXPECT_FALSE(content.selectionButtons);
        EXPECT_EQ(content.zoomGroup, c.tool == EditTool::magnify);
        // Highlight is in the marking group but offers no line width, so the group alone does not
        // settle this.
        EXPECT_EQ(content.widthMenu, c.group == Group::marking && c.tool != EditTool::highlight);
        if (c.group == Group::hint) { EXPECT_EQ(content.note, EditTools::hint(c.tool)); }
    }
    doc->selectTool(EditTool::pixelate);
    EXPECT_EQ(ContextBarContent::of(*doc).note, QStringLiteral("Use solid cover for private information"));
    doc->selectTool(EditTool::image);
    EXPECT_EQ(ContextBarContent::of(*doc).note, QStringLiteral("Drag to move · Corners to resize"));
}

TEST(ContextBarContent, ASelectedMarkDecidesWithItsOwnTool)
{
    // The table has 14 of the 19 tools. Select, erase, smart select, crop and pick color are left
    // out.
    struct Case {
        EditTool tool;
        Group group;
        bool details;
    };
    // Box-shaped marks offer their details; strokes do not.
    const QList<Case> cases{
        {EditTool::image, Group::imageNote, true},       {EditTool::magnify, Group::marking, true},
        {EditTool::arrow, Group::marking, false},        {EditTool::line, Group::marking, false},
        {EditTool::rectangle, Group::marking, true},     {EditTool::ellipse, Group::marking, true},
        {EditTool::text, Group::marking, true},          {EditTool::pen, Group::marking, false},
        {EditTool::highlight, Group::marking, true},     {EditTool::number, Group::marking, false},
        {EditTool::spotlight, Group::hint, true},        {EditTool::redact, Group::hint, true},
        {EditTool::pixelate, Group::pixelateNote, true}, {EditTool::ruler, Group::marking, false},
    };
    for (const Case& c : cases) {
        // Each row gets a new document, so a mark from an earlier row cannot be the selected one.
        auto doc = document(200, 100);
        selectNewMark(*doc, c.tool);
        const ContextBarContent content = ContextBarContent::of(*doc);
        SCOPED_TRACE(EditTools::rawValue(c.tool).toStdString());
        // The active tool is select at this point, so the value must come from the mark.
        EXPECT_EQ(content.tool, c.tool);
        EXPECT_EQ(content.group, c.group);
        EXPECT_TRUE(content.selectionButtons);
        EXPECT_EQ(content.details, c.details);
        EXPECT_FALSE(content.zoomGroup) << "a selected callout hides the zoom of new callouts";
    }

    auto doc = document(200, 100);
    // A width of 0 with a height of 40 is enough to count as empty.
    selectNewMark(*doc, EditTool::rectangle, QRectF(10, 10, 0, 40));
    EXPECT_FALSE(ContextBarContent::of(*doc).details) << "an empty box has no details";

    // A selected highlight names its kind in place of the smart highlight controls.
    Annotation highlight = selectNewMark(*doc, EditTool::highlight);
    ContextBarContent content = ContextBarContent::of(*doc);
    EXPECT_FALSE(content.smartHighlightControls);
    // The kind follows from highlightRects: unset, as in a new mark, it is a rectangle; with a
    // list of areas it is a text highlight.
    EXPECT_EQ(content.highlightKind, QStringLiteral("Rectangle"));
    doc->selectTool(EditTool::select);
    // The same annotation is added a second time, so it needs an id that differs from the mark
    // already in the document.
    highlight.id = QUuid::createUuid();
    highlight.highlightRects = QList<QRectF>{QRectF(0, 0, 1, 0.5)};
    doc->add(highlight);
    EXPECT_EQ(ContextBarContent::of(*doc).highlightKind, QStringLiteral("Text highlight"));
    // Turning to the highlight tool moves the content from the selected mark to new marks, so the
    // kind disappears and the smart controls return.
    doc->selectTool(EditTool::highlight);
    content = ContextBarContent::of(*doc);
    EXPECT_TRUE(content.smartHighlightControls);
    EXPECT_TRUE(content.highlightKind.isEmpty());
    EXPECT_FALSE(content.widthMenu);
}

TEST(ContextBarContent, WidthLabelsShowAtMostOneFractionDigit)
{
    // The default locale belongs to the whole process. It is kept here and put back on the last
    // line, which is reached even after a failed EXPECT, since those do not end the test.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(ContextBarContent::widthText(5), QStringLiteral("5"));
    EXPECT_EQ(ContextBarContent::widthText(2.5), QStringLiteral("2.5"));
    // 3.04 rounds to 3.0 and the trailing zero is dropped, while 2.5 keeps its digit.
    EXPECT_EQ(ContextBarContent::widthText(3.04), QStringLiteral("3"));
    EXPECT_EQ(ContextBarContent::widthText(200), QStringLiteral("200"));
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(ContextBarContent::widthText(2.5), QStringLiteral("2,5"));
    QLocale::setDefault(saved);
}

TEST_F(ContextBarView, SelectToolWithoutSelectionShowsTheHintAndNoSelectionButtons)
{
    doc->selectTool(EditTool::select);
    settle();
    EXPECT_EQ(part<QLabel>("contextTitle")->text(), QStringLiteral("Move"));
    EXPECT_EQ(part<PlainLabel>("contextNote")->text(), QStringLiteral("Click an annotation to edit it"));
    EXPECT_TRUE(shown("contextNote"));
    EXPECT_TRUE(shown("flexibleSpace"));
    // These parts belong to other tools or to a selected mark, and neither is present.
    for (const char* name : {"markingGroup", "cropGroup", "smartSelectGroup", "zoomGroup", "duplicateButton",
                             "detailsButton", "deleteButton"}) {
        EXPECT_FALSE(shown(name)) << name;
    }
}

TEST_F(ContextBarView, ASelectedArrowShowsItsOwnValuesAndTheControlsChangeIt)
{
    // The document's defaults are set to differ from the mark, which carries no style or curve of
    // its own. If the bar showed the defaults by mistake, the picker and the curve toggle below
    // would give it away.
    doc->setArrowStyle(ArrowStyle::doubleEnded);
    doc->setCurvedArrow(true);
    selectNewMark(*doc, EditTool::arrow);
    settle();
    EXPECT_EQ(part<QLabel>("contextTitle")->text(), QStringLiteral("Arrow"));
    for (const char* name : {"markingGroup", "colorPalette", "widthMenu", "arrowControls", "duplicateButton", "deleteButton"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("detailsButton")) << "an arrow is not box-shaped";
    EXPECT_FALSE(shown("textStyleControls"));
    EXPECT_FALSE(shown("smoothSwitch"));
    EXPECT_FALSE(shown("shapeStyle"));
    EXPECT_EQ(bar.findChild<ArrowStylePicker*>()->selection(), ArrowStyle::open) << "the mark has no style: open, not the default";
    EXPECT_FALSE(part<QAbstractButton>("curveToggle")->isChecked());
    EXPECT_EQ(part<PullDownButton>("widthMenu")->text(), QStringLiteral("4 px"));
    EXPECT_EQ(part<PullDownButton>("widthMenu")->property("vesk.symbol").toString(), QStringLiteral("lineweight"));

    // The toggle works on the selected mark: it gains a control point, and the button then
    // reflects the mark's new state.
    part<QAbstractButton>("curveToggle")->click();
    settle();
    EXPECT_TRUE(doc->selectedAnnotation()->arrowControl.has_value());
    EXPECT_TRUE(part<QAbstractButton>("curveToggle")->isChecked());

    QMenu* menu = part<PullDownButton>("widthMenu")->pullDownMenu();
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions().last()->text(), QStringLiteral("16 px"));
    // The fourth entry is 10 px. Choosing it has to reach two places, the selected mark and the
    // line width for later marks.
    menu->actions()[3]->trigger();
    settle();
    EXPECT_EQ(doc->selectedAnnotation()->width, 10);
    EXPECT_EQ(doc->lineWidth(), 10) << "and the default for new marks";
    EXPECT_EQ(part<PullDownButton>("widthMenu")->text(), QStringLiteral("10 px"));

    // Duplicating adds one mark and deleting takes one away, so the count returns to its start.
    // The delete button then hides, as no mark is left selected.
    const qsizetype marks = doc->annotations().size();
    part<QAbstractButton>("duplicateButton")->click();
    EXPECT_EQ(doc->annotations().size(), marks + 1);
    part<QAbstractButton>("deleteButton")->click();
    settle();
    EXPECT_EQ(doc->annotations().size(), marks);
    EXPECT_FALSE(shown("deleteButton"));
}

TEST_F(ContextBarView, DetailsOpensTheInspectorOnTheSelection)
{
    selectNewMark(*doc, EditTool::rectangle);
    settle();
    ASSERT_TRUE(shown("detailsButton"));
    EXPECT_TRUE(shown("shapeStyle"));
    // The click opens the inspector and its details through the view state, which is read
    // directly, with no events to run first.
    part<QAbstractButton>("detailsButton")->click();
    EXPECT_TRUE(state.showDetails());
    EXPECT_TRUE(state.showInspector());

    part<SegmentedPicker>("shapeStyle")->segment(1)->click();
    settle();
    // `filled` is optional, so comparing with a set true also rules out a mark where the choice
    // was left unset.
    EXPECT_EQ(doc->selectedAnnotation()->filled, std::optional<bool>(true));
    EXPECT_EQ(part<SegmentedPicker>("shapeStyle")->currentIndex(), 1);
}

TEST_F(ContextBarView, TextSizesComeFromTheTextStyleNeverTheLineWidth)
{
    doc->selectTool(EditTool::text);
    settle();
    auto* menu = part<PullDownButton>("widthMenu");
    EXPECT_TRUE(shown("textStyleControls"));
    EXPECT_EQ(menu->text(), QStringLiteral("40 px"));
    EXPECT_EQ(menu->property("vesk.symbol").toString(), QStringLiteral("textformat.size"));
    // Holds the actions of the text menu only; the same button gets other entries once the tool
    // changes, so the check further down fetches the list again.
    const QList<QAction*> items = menu->pullDownMenu()->actions();
    ASSERT_EQ(items.size(), 13);
    EXPECT_EQ(items.first()->text(), QStringLiteral("8 px"));
    EXPECT_EQ(items.last()->text(), QStringLiteral("200 px"));
    // Keeps the line width to show that choosing a text size, here the fifth entry with 24 px,
    // leaves it alone.
    const double lineWidth = doc->lineWidth();
    items[4]->trigger();
    settle();
    EXPECT_EQ(doc->textSize(), 24);
    EXPECT_EQ(doc->lineWidth(), lineWidth);
    EXPECT_EQ(menu->text(), QStringLiteral("24 px"));

    doc->selectTool(EditTool::pen);
    settle();
    EXPECT_EQ(menu->pullDownMenu()->actions().size(), 5) << "back to the line widths";
    EXPECT_TRUE(shown("smoothSwitch"));
    EXPECT_FALSE(shown("textStyleControls"));
    // Sets the width through the document and not the menu, to show that the button follows
    // changes made elsewhere.
    doc->setLineWidth(2.5);
    settle();
    EXPECT_EQ(menu->text(), QStringLiteral("2.5 px"));
}

TEST_F(ContextBarView, CalloutZoomShowsOnlyForNewCallouts)
{
    doc->selectTool(EditTool::magnify);
    settle();
    ASSERT_TRUE(shown("zoomGroup"));
    auto* slider = part<QSlider>("zoomSlider");
    // The expected text goes through the default locale, so the check does not depend on the
    // machine's decimal sign.
    EXPECT_EQ(part<QLabel>("zoomValue")->text(), QLocale().toString(2.0) + QStringLiteral("×"));
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    settle();
    EXPECT_EQ(doc->magnifierZoom(), 2.5) << "steps of 0.5";
    // Forty steps of 0.5 from 2.5 would reach 22.5, so the value must stop at the upper end, 8.
    for (int i = 0; i < 40; ++i) slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(doc->magnifierZoom(), 8);

    // The selected callout has its own values, so the bar swaps the zoom of later callouts for the
    // details button.
    selectNewMark(*doc, EditTool::magnify);
    settle();
    EXPECT_FALSE(shown("zoomGroup"));
    EXPECT_TRUE(shown("detailsButton"));
}

TEST_F(ContextBarView, CropShowsOnlyTheTitleAndTheCropControls)
{
    doc->selectTool(EditTool::crop);
    settle();
    EXPECT_TRUE(shown("cropGroup"));
    EXPECT_TRUE(shown("contextTitle"));
    // The buttons that act on a selected mark are absent too, as are the note and the space that
    // the other tools have.
    for (const char* name : {"markingGroup", "contextNote", "flexibleSpace", "zoomGroup", "duplicateButton", "deleteButton"})
        EXPECT_FALSE(shown(name)) << name;
}

TEST_F(ContextBarView, CopyAreaPutsExactlyTheRegionsRenderedPixelsOnTheClipboard)
{
    doc->selectTool(EditTool::smartSelect);
    settle();
    EXPECT_TRUE(shown("toleranceSlider"));
    EXPECT_FALSE(shown("copyArea")) << "no region yet";
    part<QSlider>("toleranceSlider")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(doc->selectionTolerance(), 13) << "the slider writes the tolerance directly";
    // An opaque blue box from (100, 50) to (200, 150) that overlaps just part of the region below,
    // so the copy must show both the mark and the bare capture.
    Annotation cover = mark(EditTool::rectangle, {100, 50}, {200, 150});
    cover.ink = Ink{0, 0, 1, 1};
    cover.filled = true;
    doc->add(cover);
    doc->selectTool(EditTool::smartSelect);
    // The region runs from x = 150.4 to 250.4 and from y = 100 to 180.5. Widened to whole pixels
    // that is 150 to 251 and 100 to 181, hence 101 × 81.
    doc->setRegionSelection(ImageRegions::Selection{QRectF(150.4, 100, 100, 80.5), 8000});
    settle();
    ASSERT_TRUE(shown("copyArea"));
    const QString before = doc->info();

    part<QAbstractButton>("copyArea")->click();
    // The picture may reach the clipboard after the click has returned, so the test waits for it.
    ASSERT_TRUE(test::eventually([&] { return clipboard->storedPicture().has_value(); }));
    const QImage copied = *clipboard->storedPicture();
    EXPECT_EQ(copied.size(), QSize(101, 81)) << "whole pixels around the region";
    const QImage rendered = *doc->renderAnnotations(std::nullopt, 1, std::nullopt);
    // Both images are brought to one pixel format first, because QImages in different formats do
    // not compare as equal.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32), rendered.copy(150, 100, 101, 81).convertToFormat(QImage::Format_ARGB32));
    // Point (10, 10) of the copy is (160, 110) in the document, inside the blue box; (90, 70) is
    // (240, 170), outside it.
    EXPECT_EQ(QColor(copied.pixel(10, 10)), QColor(0, 0, 255)) << "the cover is part of the copy";
    EXPECT_EQ(QColor(copied.pixel(90, 70)), QColor(Qt::white));
    EXPECT_EQ(doc->info(), QStringLiteral("Copied the selected rectangle, including its visible annotations."));
    EXPECT_NE(doc->info(), before);

    // A region reaching past the picture is cut at its edge; one wholly outside copies nothing.
    doc->setRegionSelection(ImageRegions::Selection{QRectF(350, 250, 100, 100), 1});
    bar.copyArea();
    // The earlier 101 × 81 copy is still stored, so waiting for any picture would succeed at once.
    // The region starts at (350, 250) in a 400 × 300 document, which leaves 50 × 50.
    ASSERT_TRUE(test::eventually([&] { return clipboard->storedPicture() && clipboard->storedPicture()->size() == QSize(50, 50); }));
    doc->setInfo(QStringLiteral("unchanged"));
    // The number of writes is compared because the stored picture alone could not tell a repeated
    // write from none.
    const int writes = clipboard->writes;
    doc->setRegionSelection(ImageRegions::Selection{QRectF(500, 400, 10, 10), 1});
    bar.copyArea();
    EXPECT_EQ(clipboard->writes, writes);
    EXPECT_EQ(doc->info(), QStringLiteral("unchanged"));

    doc->setRegionSelection(ImageRegions::Selection{QRectF(10, 20, 30, 40), 1});
    settle();
    // Crops the document itself to the region, so its base image takes the size of 30 × 40.
    part<QAbstractButton>("regionCrop")->click();
    EXPECT_EQ(doc->base().size(), QSize(30, 40));
}

TEST_F(ContextBarView, HighlightSlotFollowsTheActiveTool)
{
    doc->selectTool(EditTool::highlight);
    settle();
    EXPECT_TRUE(shown("smartHighlightControls"));
    EXPECT_FALSE(shown("widthMenu"));
    EXPECT_FALSE(shown("highlightKind"));
    // The active tool changes to select here, so the same slot now describes the selected mark.
    selectNewMark(*doc, EditTool::highlight);
    settle();
    EXPECT_FALSE(shown("smartHighlightControls"));
    EXPECT_TRUE(shown("highlightKind"));
    EXPECT_EQ(part<QLabel>("highlightKind")->text(), QStringLiteral("Rectangle"));
}

TEST_F(ContextBarInWindow, ASwatchEndsTheTextBeingTypedThenRecoloursItAndTheCanvasTakesTheKeys)
{
    auto* bar = window->findChild<ContextBar*>();
    ASSERT_NE(bar, nullptr);
    EditorCanvas* editing = window->canvasView()->canvas();
    doc->selectTool(EditTool::text);
    // The point is given in document coordinates and converted for the canvas. With the text tool
    // a press opens the inline editor there, which the next line requires before keys are sent to
    // it.
    editing->press(editing->viewPoint({100, 100}), Qt::NoModifier, 1);
    ASSERT_TRUE(editing->textEditor());
    QTest::keyClicks(editing->textEditor(), QStringLiteral("Hi"));
    QApplication::processEvents();

    // The click arrives while the editor is still open, so the text has to become a mark before
    // there is anything to recolour.
    bar->colorPalette()->swatches()[4]->click();
    EXPECT_FALSE(editing->textEditor()) << "the typing ended first";
    ASSERT_EQ(doc->annotations().size(), 1);
    EXPECT_EQ(doc->annotations().first().text, QStringLiteral("Hi"));
    // Swatches stand in palette order, so index 4 names the same colour in both lists.
    EXPECT_EQ(doc->annotations().first().ink, EditorViewState::palette()[4].light) << "then the new box took the colour";
    // Focus has to leave both the closed text editor and the clicked swatch, or the next
    // keystrokes would not reach the canvas.
    EXPECT_TRUE(canvas()->hasFocus());
}
