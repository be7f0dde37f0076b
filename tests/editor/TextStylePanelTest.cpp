/*
 * Tests the panel that styles text boxes, and the button that opens it. Clicks and typed sizes go
 * in through the panel's own widgets, and the outcome is read both from the document and from what
 * the widgets then show. With a text box selected the changes go to that box; with the text tool
 * and no selection they go to the document's settings for the next one. Widgets may catch up with
 * the document only after events have been processed.
 */
#include "EditorFixtures.h"

#include "editor/views/TextStyleControls.h"
#include "editor/views/TextStylePanel.h"
#include "ui/NumberField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// Counts the preview pixels close to a colour.
int pixelsNear(const QImage& image, QColor colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Each channel may differ by at most 11 and alpha is ignored. Blended pixels at the
            // edges of letters mostly fall outside this, so the count stands for solid strokes.
            if (std::abs(pixel.red() - colour.red()) < 12 && std::abs(pixel.green() - colour.green()) < 12
                && std::abs(pixel.blue() - colour.blue()) < 12)
                ++count;
        }
    }
    return count;
}

// A selected text box and the panel showing it.
class StylePanel : public ::testing::Test {
protected:
    // The panel already exists when the text box is added, so it has to pick up the new selection
    // by following the document.
    void SetUp() override
    {
        doc->selectTool(EditTool::select);
        Annotation text = mark(EditTool::text, {20, 20}, {220, 80}, 8);
        text.text = QStringLiteral("Hello");
        text.ink = Ink{0, 0, 0, 1};
        doc->add(text);
    }
    // Needs a selection, as it dereferences without a check. It returns a copy, so call it again
    // after each change.
    Annotation selected() const { return *doc->selectedAnnotation(); }
    // Setting the text alone commits nothing; emitting returnPressed stands in for the Enter key.
    // The events then let the panel write back the size that the document accepted.
    void commitSize(const QString& text)
    {
        panel.sizeField()->setText(text);
        Q_EMIT panel.sizeField()->returnPressed();
        QCoreApplication::processEvents();
    }

    // The document must be declared before the panel, which refers to it: it is built first and
    // destroyed last.
    std::unique_ptr<EditorDocument> doc = document(400, 300);
    TextStylePanel panel{*doc};
};

} // namespace

TEST(TextStylePreview, DrawsTheSampleOnTheGreyBlueGroundAtTwiceTheDensity)
{
    for (const TextAppearance appearance : {TextAppearance::plain, TextAppearance::marker, TextAppearance::light,
                                            TextAppearance::dark, TextAppearance::accent, TextAppearance::outline,
                                            TextAppearance::shadow}) {
        const QImage preview = TextStylePanel::preview(appearance);
        SCOPED_TRACE(int(appearance));
        // These are physical pixels: at a ratio of 2 the tile measures 60 by 32 in layout units.
        ASSERT_EQ(preview.size(), QSize(120, 64));
        EXPECT_EQ(preview.devicePixelRatio(), 2);
        EXPECT_EQ(preview.pixelColor(0, 0), QColor(209, 217, 222));
        // The opposite corner is at (119, 63) because pixelColor() counts physical pixels. Both
        // corners show bare ground, so the sample does not reach them.
        EXPECT_EQ(preview.pixelColor(119, 63), QColor(209, 217, 222));
        const bool light = appearance == TextAppearance::dark || appearance == TextAppearance::outline
            || appearance == TextAppearance::shadow;
        if (light) { EXPECT_GT(pixelsNear(preview, Qt::white), 20) << "white sample text"; }
    }
    EXPECT_GT(pixelsNear(TextStylePanel::preview(TextAppearance::plain), Qt::black), 20);
    // The ground itself cannot count as white: its blue of 222 is 33 below 255, beyond the
    // tolerance.
    EXPECT_EQ(pixelsNear(TextStylePanel::preview(TextAppearance::plain), Qt::white), 0);
}

TEST_F(StylePanel, SizeIsKeptWithinTheDocumentsRange)
{
    EXPECT_EQ(panel.sizeField()->text(), QStringLiteral("40"));
    EXPECT_EQ(panel.sizeField()->accessibleName(), QStringLiteral("Text size in pixels"));
    commitSize(QStringLiteral("300"));
    EXPECT_EQ(selected().fontSize(), 200);
    EXPECT_EQ(panel.sizeField()->text(), QStringLiteral("200"));
    // The document already holds 200, so this commit changes nothing in it. The field must still
    // replace the typed 300 instead of waiting for a change.
    commitSize(QStringLiteral("300"));
    EXPECT_EQ(panel.sizeField()->text(), QStringLiteral("200")) << "an unchanged document still shows its size";
    commitSize(QStringLiteral("4"));
    EXPECT_EQ(selected().fontSize(), 8);
    EXPECT_EQ(panel.sizeField()->text(), QStringLiteral("8"));
    // Text that is no number leaves the size at 8, and the field goes back to showing it.
    commitSize(QStringLiteral("large"));
    EXPECT_EQ(selected().fontSize(), 8);
    EXPECT_EQ(panel.sizeField()->text(), QStringLiteral("8"));
}

TEST_F(StylePanel, DarkPresetRestylesTheBoxAndIsTheOnlyChosenTile)
{
    EXPECT_TRUE(panel.presetTile(TextAppearance::plain)->isChecked());
    EXPECT_EQ(panel.presetTile(TextAppearance::marker)->accessibleName(), QStringLiteral("Marker text style"));
    panel.presetTile(TextAppearance::dark)->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(selected().textStyle->appearance, TextAppearance::dark);
    // The preset changes more than the appearance: the ink set to black in SetUp becomes white.
    EXPECT_EQ(selected().ink, (Ink{1, 1, 1, 1}));
    // The values 0 to 6 cover the seven appearances; exactly one tile may be checked, so choosing
    // dark must also release plain.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(panel.presetTile(TextAppearance(i))->isChecked(), TextAppearance(i) == TextAppearance::dark) << i;
}

TEST_F(StylePanel, TraitsToggleAndPickersSetTheirValue)
{
    QAbstractButton* italic = panel.italicSwitch();
    // The shortcut's native text differs between platforms, so the expected tooltip is built from
    // the key sequence and not spelled out.
    EXPECT_EQ(italic->toolTip(), QStringLiteral("Italic · ") + QKeySequence(Qt::CTRL | Qt::Key_I).toString(QKeySequence::NativeText));
    EXPECT_EQ(italic->property("vesk.symbol").toString(), QStringLiteral("italic"));
    italic->click();
    EXPECT_TRUE(selected().textStyle->italic);
    EXPECT_TRUE(italic->isChecked());
    italic->click();
    EXPECT_FALSE(selected().textStyle->italic);
    EXPECT_FALSE(italic->isChecked());

    QAbstractButton* right = panel.alignmentSwitch(TextAlignment::right);
    EXPECT_EQ(right->accessibleName(), QStringLiteral("Align right"));
    EXPECT_EQ(right->property("vesk.symbol").toString(), QStringLiteral("text.alignright"));
    right->click();
    EXPECT_EQ(selected().textStyle->alignment, TextAlignment::right);
    EXPECT_TRUE(right->isChecked());
    EXPECT_FALSE(panel.alignmentSwitch(TextAlignment::left)->isChecked());

    // The signal is emitted directly, as when a user picks an entry. This does not move the
    // picker's own index, so the text checked below has to come from the document's new style.
    Q_EMIT panel.typefacePicker()->activated(3);
    Q_EMIT panel.weightPicker()->activated(0);
    EXPECT_EQ(selected().textStyle->typeface, TextTypeface::mono);
    EXPECT_EQ(selected().textStyle->weight, TextWeight::regular);
    EXPECT_EQ(panel.weightPicker()->currentText(), QStringLiteral("Regular"));

    // An undo shows the document's style again.
    doc->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.weightPicker()->currentText(), QStringLiteral("Semibold"));
}

TEST_F(StylePanel, WithTheTextToolAndNoSelectionTheNextTextBoxChanges)
{
    doc->selectTool(EditTool::text);
    QCoreApplication::processEvents();
    panel.underlineSwitch()->click();
    EXPECT_TRUE(doc->textStyle().underline);
    EXPECT_TRUE(panel.underlineSwitch()->isChecked());
    // With nothing selected the committed size goes to the document's own text size; selected()
    // could not be used here.
    commitSize(QStringLiteral("64"));
    EXPECT_EQ(doc->textSize(), 64);
}

TEST(TextStyleButton, TogglesItsPopoverAndEndsTypingFirst)
{
    auto doc = document(300, 200);
    doc->selectTool(EditTool::text);
    // Declared after the document, so it is destroyed first, together with the controls that refer
    // to the document.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    column->addWidget(field);
    auto* controls = new TextStyleControls(*doc);
    column->addWidget(controls);
    window.show();
    window.activateWindow();
    // Focus is only real in an active window. Without this wait the field might never have had it,
    // and the check after the click would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();

    QToolButton* button = controls->button();
    EXPECT_EQ(button->text(), QStringLiteral("Style"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Text style"));
    // A click from code does not move the focus by itself, so the field's loss of focus comes from
    // the controls' own handling.
    button->click();
    EXPECT_FALSE(field->hasFocus()) << "typing ended before the panel opened";
    EXPECT_TRUE(controls->showing());
    ASSERT_NE(controls->panel(), nullptr);
    EXPECT_TRUE(controls->panel()->isVisible());

    button->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controls->showing());
    EXPECT_EQ(controls->panel(), nullptr) << "the panel is discarded when it closes";

    button->click();
    ASSERT_TRUE(controls->showing());
    // Hiding the controls while the panel is open must close it as well, since the button that
    // would close it is gone from view.
    controls->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(controls->showing()) << "leaving the bar closes it";
}
