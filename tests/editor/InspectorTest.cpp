/*
 * Checks the inspector column beside the canvas by working its real controls and reading the
 * results from the document, the view state and the widgets themselves. The column shows either
 * the canvas page or the details of a selected box-shaped mark, depending on the selection and on
 * whether details are switched on. Controls write to the document or the view state, and a refresh
 * carries values back to the widgets; the tests mostly call it themselves so as not to wait for
 * the event loop. Undo depth is checked throughout, because a whole drag must count as one edit,
 * and showing a value or repeating a choice as none.
 */
#include "EditorFixtures.h"

#include "editor/canvas/EditorZoomState.h"
#include "editor/views/BackdropTile.h"
#include "editor/views/CanvasDetails.h"
#include "editor/views/EditorInspector.h"
#include "editor/views/EditorViewState.h"
#include "editor/views/SelectionDetails.h"
#include "styles/CaptureStylesSection.h"
#include "ui/EditorSection.h"
#include "ui/NumberField.h"
#include "ui/PlainLabel.h"
#include "ui/SliderRow.h"
#include "support/Eventually.h"
#include "ui/Switch.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// An image mark with a tiny picture; the opacity is left absent unless given.
Annotation imageMark(QPointF start, QPointF end, std::optional<double> opacity = std::nullopt)
{
    Annotation overlay = mark(EditTool::image, start, end);
    // The stated size matches the encoded picture, 4 by 4 pixels, and each mark gets an asset id
    // of its own.
    overlay.overlay = OverlayAsset{QUuid::createUuid(), pngBytes(solidImage(4, 4, Qt::blue)), 4, 4};
    overlay.opacity = opacity;
    return overlay;
}

// One slider drag as the mouse makes it: pressed, moved through the positions, released.
void dragInspectorSlider(QSlider* slider, const QList<int>& positions)
{
    // Setting the slider down and up again emits Qt's pressed and released signals, which setting
    // a value alone would not. They mark where a drag starts and ends, and so what belongs to one
    // undo step.
    slider->setSliderDown(true);
    for (const int position : positions) slider->setSliderPosition(position);
    slider->setSliderDown(false);
}

// The inspector column of a 400 × 300 capture, open in a window.
class InspectorColumn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests move keyboard focus and ask about visibility, so the column has to be on
        // screen first. A failed wait ends the test before its body.
        inspector.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    }

    // Puts the marks in the document and selects the first with the select tool.
    void selectFirst(const QList<Annotation>& marks)
    {
        // The marks go in before the first one's id is selected, so the id refers to a mark the
        // document already holds. The list must not be empty. None of this adds an undo step, so
        // tests can count from zero afterwards.
        doc->setAnnotations(marks);
        doc->setTool(EditTool::select);
        doc->setSelectedID(marks.first().id);
        state.setShowDetails(true);
        inspector.refresh();
    }

    // The page's sections and dividers from top to bottom, as far as they are shown.
    QStringList canvasParts()
    {
        // Refreshing here lets a test click a tile and compare the parts at once, without waiting
        // for the column to catch up.
        inspector.refresh();
        QStringList parts;
        QLayout* layout = page()->layout();
        for (int i = 0; i < layout->count(); ++i) {
            QWidget* widget = layout->itemAt(i)->widget();
            // Layout items without a widget, such as spacers, are skipped. isVisibleTo asks
            // whether the widget would show if the page did, so the answer does not depend on the
            // state of the window.
            if (!widget || !widget->isVisibleTo(page())) continue;
            // Checked before the general section type, so the styles block is always reported
            // under this fixed name. A visible widget that is neither kind counts as a divider.
            if (qobject_cast<CaptureStylesSection*>(widget)) parts << QStringLiteral("styles");
            else if (auto* section = qobject_cast<EditorSection*>(widget)) parts << section->titleLabel()->text();
            else parts << QStringLiteral("divider");
        }
        return parts;
    }

    void typeWidth(const QString& text)
    {
        QLineEdit* field = page()->resizeField();
        // The old content is selected and deleted first, so that an empty text really leaves an
        // empty field and other texts do not add to what was there.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        // Key by key with the typed text, which also covers digits of other scripts.
        for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        inspector.refresh();
    }

    CanvasDetails* page() const { return inspector.canvasDetails(); }
    SelectionDetails* details() const { return inspector.selectionDetails(); }
    // Returns null for a name that has no tile. The tests use the result unchecked, so a misspelt
    // name crashes instead of failing an expectation.
    BackdropTile* tile(const QString& name) const
    {
        for (BackdropTile* tile : page()->tiles()) {
            if (tile->name() == name) return tile;
        }
        return nullptr;
    }
    qsizetype undoDepth() const { return doc->undoStack().size(); }

    // The order of these members matters: the state is built from the zoom, and the inspector from
    // the document and the state. Destruction runs backwards, so the inspector goes before the
    // objects it was given.
    std::unique_ptr<EditorDocument> doc = document(400, 300);
    EditorZoomState zoom;
    EditorViewState state{zoom};
    EditorInspector inspector{*doc, state};
};

} // namespace

TEST_F(InspectorColumn, FrameSectionFollowsTheBackdrop)
{
    const QStringList plain{QStringLiteral("styles"), QStringLiteral("divider"), QStringLiteral("Background"),
                            QStringLiteral("divider"), QStringLiteral("Image size")};
    EXPECT_EQ(canvasParts(), plain);
    tile(QStringLiteral("Mint"))->click();
    EXPECT_EQ(doc->background(), QStringLiteral("Mint"));
    EXPECT_EQ(canvasParts(), (QStringList{QStringLiteral("styles"), QStringLiteral("divider"), QStringLiteral("Background"),
                                          QStringLiteral("divider"), QStringLiteral("Frame"), QStringLiteral("divider"),
                                          QStringLiteral("Image size")}));
    tile(QStringLiteral("None"))->click();
    EXPECT_EQ(canvasParts(), plain);
}

TEST_F(InspectorColumn, TilesNameTheirBackdropsAndMarkOnlyTheChosenOne)
{
    QStringList names;
    for (BackdropTile* tile : page()->tiles()) names << tile->name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("None"), QStringLiteral("Transparent"), QStringLiteral("Mint"),
                                  QStringLiteral("Midnight"), QStringLiteral("Sunset"), QStringLiteral("Paper")}));
    EXPECT_EQ(tile(QStringLiteral("None"))->caption(), QStringLiteral("Original"));
    EXPECT_EQ(tile(QStringLiteral("None"))->accessibleName(), QStringLiteral("None background"));
    EXPECT_EQ(tile(QStringLiteral("Mint"))->accessibleName(), QStringLiteral("Mint background"));
    EXPECT_TRUE(tile(QStringLiteral("None"))->isChecked());

    tile(QStringLiteral("Sunset"))->click();
    inspector.refresh();
    for (BackdropTile* tile : page()->tiles()) EXPECT_EQ(tile->isChecked(), tile->name() == QStringLiteral("Sunset")) << tile->name().toStdString();

    // The picture is supplied before its name is chosen. A custom image has no tile of its own, so
    // choosing it must leave every tile unmarked, including Sunset, which was marked just before.
    doc->setCustomBackground(solidImage(8, 8, Qt::green));
    doc->setBackground(QStringLiteral("Custom image"));
    inspector.refresh();
    for (BackdropTile* tile : page()->tiles()) EXPECT_FALSE(tile->isChecked()) << tile->name().toStdString();
}

TEST_F(InspectorColumn, ChoosingTheShownBackdropAgainIsNoEdit)
{
    tile(QStringLiteral("Mint"))->click();
    EXPECT_EQ(undoDepth(), 1);
    // The revision is compared as well as the undo depth, so a change that skipped the undo stack
    // would still be noticed.
    const int revision = doc->revision();
    tile(QStringLiteral("Mint"))->click();
    inspector.refresh();
    EXPECT_EQ(undoDepth(), 1);
    EXPECT_EQ(doc->revision(), revision);
    EXPECT_TRUE(tile(QStringLiteral("Mint"))->isChecked()) << "a click never unmarks the chosen tile";

    // Loading the picture is not an undo step, only choosing it is: the depth goes from 1 to 2
    // with the first click on the button and stays there with the second.
    doc->setCustomBackground(solidImage(8, 8, Qt::green));
    inspector.refresh();
    page()->useCustomImageButton()->click();
    EXPECT_EQ(doc->background(), QStringLiteral("Custom image"));
    EXPECT_EQ(undoDepth(), 2);
    page()->useCustomImageButton()->click();
    EXPECT_EQ(undoDepth(), 2);
}

TEST_F(InspectorColumn, CustomImageButtonAppearsOnceAPictureIsLoaded)
{
    EXPECT_FALSE(page()->useCustomImageButton()->isVisibleTo(page()));
    doc->setCustomBackground(solidImage(8, 8, Qt::green));
    doc->setBackground(QStringLiteral("Custom image"));
    inspector.refresh();
    EXPECT_TRUE(page()->useCustomImageButton()->isVisibleTo(page()));
    tile(QStringLiteral("Paper"))->click();
    inspector.refresh();
    EXPECT_TRUE(page()->useCustomImageButton()->isVisibleTo(page())) << "still offered after switching away";

    // The import flag is set by hand, with no file being read, to see the button change its text
    // and refuse clicks, and then recover.
    doc->setImportingBackground(true);
    inspector.refresh();
    EXPECT_EQ(page()->chooseImageButton()->text(), QStringLiteral("Importing…"));
    EXPECT_FALSE(page()->chooseImageButton()->isEnabled());
    doc->setImportingBackground(false);
    inspector.refresh();
    EXPECT_EQ(page()->chooseImageButton()->text(), QStringLiteral("Choose image…"));
    EXPECT_TRUE(page()->chooseImageButton()->isEnabled());
}

TEST_F(InspectorColumn, OneSliderDragIsOneUndoStep)
{
    // A backdrop is chosen first because the frame controls belong to a section that is hidden
    // without one. The depth is read after that click, so only the drags are counted.
    tile(QStringLiteral("Midnight"))->click();
    inspector.refresh();
    const qsizetype before = undoDepth();
    SliderRow* padding = page()->paddingRow();
    // The slider counts steps of 8 from 16, so its last position, 20, stands for 16 + 20 × 8 =
    // 176. The four positions before it must not leave undo steps of their own.
    dragInspectorSlider(padding->slider(), {1, 4, 9, 15, 20});
    EXPECT_EQ(doc->padding(), 176);
    EXPECT_EQ(undoDepth(), before + 1);
    inspector.refresh();
    EXPECT_EQ(padding->valueLabel()->text(), QStringLiteral("176 px"));

    // Corner steps are 2 wide from 0, so position 30 gives a radius of 60.
    dragInspectorSlider(page()->cornersRow()->slider(), {3, 30});
    EXPECT_EQ(doc->radius(), 60);
    EXPECT_EQ(undoDepth(), before + 2);

    // Undo runs backwards: the first call takes back the corner drag, the second the padding drag.
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->padding(), 64) << "one undo restores the value before the drag";
    EXPECT_EQ(doc->radius(), 18);
}

TEST_F(InspectorColumn, SliderRowsShowTheDocumentsValuesInSteps)
{
    tile(QStringLiteral("Mint"))->click();
    inspector.refresh();
    EXPECT_EQ(page()->paddingRow()->valueLabel()->text(), QStringLiteral("64 px"));
    EXPECT_EQ(page()->paddingRow()->slider()->value(), 6) << "16 + 6 × 8";
    EXPECT_EQ(page()->cornersRow()->slider()->maximum(), 30) << "0...60 in steps of 2";
    const qsizetype before = undoDepth();
    // 100.6 lies between two slider steps, 96 and 104, so the slider cannot represent it. If
    // refreshing wrote the slider's value back, the document would change; the label merely drops
    // the fraction.
    doc->setPadding(100.6);
    inspector.refresh();
    EXPECT_EQ(page()->paddingRow()->valueLabel()->text(), QStringLiteral("100 px"));
    EXPECT_EQ(undoDepth(), before) << "showing a value takes no undo step";
    EXPECT_EQ(doc->padding(), 100.6) << "and never writes it back";

    page()->shadowSwitch()->click();
    EXPECT_FALSE(doc->shadow());
    EXPECT_EQ(undoDepth(), before + 1);
}

TEST_F(InspectorColumn, ResizeIsEnabledForWholeNumbersOnly)
{
    struct Case {
        const char* text;
        bool enabled;
    };
    // Enabling asks only whether the text is a whole number that fits in 64 bits. That is why -5
    // and 40000 are accepted here although the resize itself refuses them. 9223372036854775808 is
    // one more than the largest signed 64-bit value, while both ends of that range pass. Spaces, a
    // lone sign, exponents and digits of other scripts are refused.
    const Case cases[] = {
        {"", false},    {"abc", false},  {"12 ", false},   {" 12", false},  {"1.5", false},
        {"+", false},   {"-", false},    {"1e3", false},   {"١٢", false},   {"9223372036854775808", false},
        {"0", true},    {"-5", true},    {"40000", true},  {"+7", true},    {"007", true},
        {"9223372036854775807", true},   {"-9223372036854775808", true},
    };
    for (const Case& c : cases) {
        typeWidth(QString::fromUtf8(c.text));
        EXPECT_EQ(state.resizeWidth(), QString::fromUtf8(c.text));
        EXPECT_EQ(page()->resizeButton()->isEnabled(), c.enabled) << c.text;
        EXPECT_EQ(CanvasDetails::parseWholeNumber(QString::fromUtf8(c.text)).has_value(), c.enabled) << c.text;
    }
}

TEST_F(InspectorColumn, ResizeRefusesWidthsOutsideTheImageLimits)
{
    // 4294967297 is 2^32 + 1: narrowed to 32 bits it would read as 1.
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("40000"), QStringLiteral("4294967297")}) {
        // Clears the message of the previous round, so the text found below must come from this
        // click.
        doc->setInfo(QString());
        typeWidth(text);
        page()->resizeButton()->click();
        EXPECT_EQ(doc->info(), QStringLiteral("Choose a width between 1 and 32,000 pixels.")) << text.toStdString();
        EXPECT_EQ(doc->base().size(), QSize(400, 300));
        EXPECT_EQ(undoDepth(), 0);
    }

    // The height follows the width in proportion: 300 × 200 / 400 = 150.
    typeWidth(QStringLiteral("200"));
    page()->resizeButton()->click();
    inspector.refresh();
    EXPECT_EQ(doc->base().size(), QSize(200, 150));
    EXPECT_EQ(page()->sizeLabel()->text(), QStringLiteral("200 × 150 pixels"));
    EXPECT_EQ(page()->resizeField()->text(), QStringLiteral("200")) << "the typed width stays";
}

TEST_F(InspectorColumn, TransformButtonsTurnAndMirrorTheImage)
{
    EXPECT_EQ(page()->sizeLabel()->text(), QStringLiteral("400 × 300 pixels"));
    // A quarter turn swaps the sides, 400 × 300 to 300 × 400. Each of the three buttons must add
    // exactly one undo step.
    page()->rotateButton()->click();
    EXPECT_EQ(doc->base().size(), QSize(300, 400));
    page()->flipHorizontalButton()->click();
    EXPECT_EQ(doc->info(), QStringLiteral("Flipped horizontally. Undo restores editable annotations."));
    page()->flipVerticalButton()->click();
    EXPECT_EQ(doc->info(), QStringLiteral("Flipped vertically. Undo restores editable annotations."));
    EXPECT_EQ(undoDepth(), 3);
    EXPECT_EQ(page()->rotateButton()->toolTip(), QStringLiteral("Rotate 90°"));
}

TEST_F(InspectorColumn, PageAndTitleFollowDetailsAndSelection)
{
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Canvas"));
    const Annotation arrow = mark(EditTool::arrow, QPointF(10, 10), QPointF(80, 60));
    selectFirst({arrow});
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Canvas")) << "an arrow is not box-shaped";
    EXPECT_TRUE(page()->isVisibleTo(&inspector));

    const Annotation box = mark(EditTool::rectangle, QPointF(10, 20), QPointF(260, 120));
    selectFirst({box});
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Selection"));
    EXPECT_FALSE(page()->isVisibleTo(&inspector));
    EXPECT_TRUE(details()->isVisibleTo(&inspector));
    EXPECT_EQ(details()->section()->titleLabel()->text(), QStringLiteral("Rectangle"));
    EXPECT_FALSE(details()->imageGroup()->isVisibleTo(details()));
    EXPECT_FALSE(details()->calloutGroup()->isVisibleTo(details()));

    // The details page has two ways to give way to the canvas page, tried separately: details
    // switched off, then no selection. Details are switched on again in between, so the second
    // result depends on the selection alone.
    state.setShowDetails(false);
    inspector.refresh();
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Canvas"));
    state.setShowDetails(true);
    doc->setSelectedID(std::nullopt);
    inspector.refresh();
    EXPECT_EQ(inspector.titleLabel()->text(), QStringLiteral("Canvas"));
}

TEST_F(InspectorColumn, FollowsChangesOnTheNextTurn)
{
    // Nothing here calls refresh. The column has to notice changes in the document and in the view
    // state by itself, which may take until the event loop runs, so the checks poll.
    doc->setBackground(QStringLiteral("Mint"));
    EXPECT_TRUE(test::eventually([this] { return page()->frameSection()->isVisibleTo(page()); }));
    state.setResizeWidth(QStringLiteral("120"));
    EXPECT_TRUE(test::eventually([this] { return page()->resizeField()->text() == QStringLiteral("120"); }));
}

TEST_F(InspectorColumn, CloseButtonClosesAndPixelWorkDisablesTheColumn)
{
    state.setShowInspector(true);
    EXPECT_EQ(inspector.closeButton()->toolTip(), QStringLiteral("Close inspector"));
    inspector.closeButton()->click();
    EXPECT_FALSE(state.showInspector());

    // Disabling a parent widget disables its children in Qt, so the close and rotate buttons
    // follow the column without being set one by one.
    doc->setProcessingPixels(true);
    EXPECT_FALSE(inspector.isEnabled()) << "at once, before any refresh";
    EXPECT_FALSE(inspector.closeButton()->isEnabled());
    EXPECT_FALSE(page()->rotateButton()->isEnabled());
    doc->setProcessingPixels(false);
    EXPECT_TRUE(inspector.isEnabled());
}

TEST_F(InspectorColumn, WidthFieldResizesTheBoxFromItsCorner)
{
    // The box is 250.7 wide and the field shows 250: the fraction is dropped, not rounded up.
    selectFirst({mark(EditTool::rectangle, QPointF(10, 20), QPointF(260.7, 120))});
    NumberField* field = details()->widthField();
    EXPECT_EQ(field->text(), QStringLiteral("250"));

    const auto enter = [field](const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    // A box of exactly 250 by 100 replaces the fractional one to keep the sums whole. Typing 500
    // doubles the width, the height follows from 100 to 200, and the corner at (10, 20) stays, so
    // the end moves to (510, 220).
    selectFirst({mark(EditTool::rectangle, QPointF(10, 20), QPointF(260, 120))});
    enter(QStringLiteral("500"));
    ASSERT_EQ(doc->annotations().size(), 1);
    EXPECT_EQ(doc->annotations().first().start, QPointF(10, 20));
    EXPECT_EQ(doc->annotations().first().end, QPointF(510, 220));
    EXPECT_EQ(undoDepth(), 1);

    // 4294967797 is 2^32 + 501: narrowed to 32 bits it would pass for a valid width of 501.
    // Refused entries must leave both the box and the undo stack alone.
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("40000"), QStringLiteral("4294967797")}) {
        enter(text);
        EXPECT_EQ(doc->annotations().first().end, QPointF(510, 220)) << text.toStdString();
        EXPECT_EQ(undoDepth(), 1);
        EXPECT_EQ(field->text(), QStringLiteral("500")) << "the box's width comes back";
    }
}

TEST_F(InspectorColumn, OpacityReadoutMatchesTheStepThatWasChosen)
{
    selectFirst({imageMark(QPointF(0, 0), QPointF(100, 80))});
    SliderRow* row = details()->opacityRow();
    EXPECT_TRUE(details()->imageGroup()->isVisibleTo(details()));
    EXPECT_EQ(row->valueLabel()->text(), QStringLiteral("100 %")) << "no stored opacity";
    // Every step stored as percent ÷ 100 reads back as the same step (0.57 × 100 is 56.99999999999999).
    for (int percent = 0; percent <= 100; ++percent) {
        doc->setOverlayOpacity(percent / 100.0, false);
        inspector.refresh();
        EXPECT_EQ(row->valueLabel()->text(), QString::number(percent) + QStringLiteral(" %"));
        EXPECT_EQ(row->slider()->value(), percent);
    }

    struct Case {
        std::optional<double> stored;
        double shown;
    };
    // A missing opacity and one that is not a number both read as fully opaque. Values outside 0
    // to 1 are held to 0 and 100 percent, and 0.284 shows as 28.
    for (const Case& c : {Case{std::nullopt, 100}, Case{qQNaN(), 100}, Case{-0.5, 0}, Case{1.7, 100}, Case{0.284, 28}}) {
        EXPECT_EQ(SelectionDetails::opacityPercent(imageMark(QPointF(0, 0), QPointF(9, 9), c.stored)), c.shown);
    }
    EXPECT_EQ(SelectionDetails::opacityPercent(std::nullopt), 100);
}

TEST_F(InspectorColumn, OpacityDragStoresTheValueAsOneUndoStep)
{
    selectFirst({imageMark(QPointF(0, 0), QPointF(100, 80))});
    // Ends at step 40, which is stored as 0.4. Undo has to restore the missing opacity itself and
    // not a stored 1.0, although both would read as 100 %.
    dragInspectorSlider(details()->opacityRow()->slider(), {90, 70, 55, 40});
    EXPECT_EQ(doc->annotations().first().opacity, 0.4);
    EXPECT_EQ(undoDepth(), 1);
    doc->undo();
    EXPECT_EQ(doc->annotations().first().opacity, std::nullopt);
}

TEST_F(InspectorColumn, OrderButtonsMoveTheImageOnlyWhenItCanMove)
{
    const Annotation below = mark(EditTool::rectangle, QPointF(0, 0), QPointF(50, 50));
    const Annotation image = imageMark(QPointF(10, 10), QPointF(90, 90));
    // The list runs from back to front, so the image starts behind the rectangle. One step forward
    // makes it last, and one step back makes it first again; the repeated clicks find nowhere to
    // go and must not count as edits.
    selectFirst({image, below});
    details()->bringForwardButton()->click();
    EXPECT_EQ(doc->annotations().last().id, image.id);
    EXPECT_EQ(undoDepth(), 1);
    const int revision = doc->revision();
    details()->bringForwardButton()->click();
    EXPECT_EQ(undoDepth(), 1) << "already in front";
    EXPECT_EQ(doc->revision(), revision);
    details()->sendBackButton()->click();
    EXPECT_EQ(doc->annotations().first().id, image.id);
    details()->sendBackButton()->click();
    EXPECT_EQ(undoDepth(), 2);
}

TEST_F(InspectorColumn, ComparisonOpensForASelectedImageOnly)
{
    const Annotation image = imageMark(QPointF(10, 10), QPointF(90, 90));
    selectFirst({image});
    details()->comparisonButton()->click();
    ASSERT_TRUE(state.comparison().has_value());
    EXPECT_EQ(state.comparison()->overlayID, image.id);

    // The first comparison is cleared so that the check below speaks for the second click. With
    // another tool active, the button explains itself in the message instead of opening anything.
    state.setComparison(std::nullopt);
    doc->setTool(EditTool::arrow);
    details()->comparisonButton()->click();
    EXPECT_FALSE(state.comparison().has_value());
    EXPECT_EQ(doc->info(), QStringLiteral("Add and select an image overlay to compare it with your screenshot."));
}

TEST_F(InspectorColumn, CalloutGroupShowsItsZoomAndPicksASource)
{
    Annotation callout = mark(EditTool::magnify, QPointF(20, 20), QPointF(120, 100));
    selectFirst({callout});
    EXPECT_TRUE(details()->calloutGroup()->isVisibleTo(details()));
    EXPECT_FALSE(details()->imageGroup()->isVisibleTo(details()));
    EXPECT_EQ(details()->magnificationLabel()->text(), QStringLiteral("2×"));
    EXPECT_EQ(details()->magnificationSlider()->value(), 2);
    EXPECT_FALSE(details()->magnificationSlider()->valueLabel()->isVisibleTo(details())) << "the row above shows the zoom";

    // The readout stops at 8× even when the mark carries a larger value.
    callout.magnification = 9;
    selectFirst({callout});
    EXPECT_EQ(details()->magnificationLabel()->text(), QStringLiteral("8×"));

    const QLocale c = QLocale::c();
    // The locale is passed in, so the decimal sign can be checked without depending on the
    // machine's settings: a point in the C locale, a comma in German.
    EXPECT_EQ(SelectionDetails::magnificationText(2.5, c), QStringLiteral("2.5×"));
    EXPECT_EQ(SelectionDetails::magnificationText(7.5, QLocale(QLocale::German)), QStringLiteral("7,5×"));

    // Slider positions are steps, not zoom factors: position 5 stores a magnification of 4.0.
    dragInspectorSlider(details()->magnificationSlider()->slider(), {2, 5});
    EXPECT_EQ(doc->annotations().first().magnification, 4.0);
    EXPECT_EQ(undoDepth(), 1);

    QPushButton* source = details()->sourceButton();
    EXPECT_EQ(source->text(), QStringLiteral("Choose source point"));
    // One button both starts and cancels the choice of a source. Its caption changes with the
    // refresh, while the document's flag and message change with the click itself.
    source->click();
    EXPECT_TRUE(doc->choosingMagnifierSource());
    EXPECT_EQ(doc->info(), QStringLiteral("Click the detail to magnify."));
    inspector.refresh();
    EXPECT_EQ(source->text(), QStringLiteral("Cancel source selection"));
    source->click();
    EXPECT_FALSE(doc->choosingMagnifierSource());
    EXPECT_EQ(doc->info(), QStringLiteral("Source selection cancelled."));
}
