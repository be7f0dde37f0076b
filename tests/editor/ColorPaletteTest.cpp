/*
 * Clicks swatches and picks panel colors in a palette widget, then reads the document back to
 * check that ink, selected mark, undo stack and ring agree. The document is the shared state: a
 * click changes it, and the ring follows from it. Tests therefore run the event loop with
 * settle(), or call refresh(), before they look at the ring. Colors from outside the swatches come
 * through a fake panel that is registered with Platform for the length of a test.
 */
#include "EditorFixtures.h"

#include "support/FakeColorPanel.h"
#include "editor/views/ColorPalette.h"
#include "editor/views/EditorViewState.h"
#include "platform/Platform.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

namespace {

// The palette in a window of its own, with a field that can hold the focus.
class PaletteWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::setColorPanel(panel);
        auto* column = new QVBoxLayout(&window);
        // The layout hands both widgets over to window, which deletes them; the raw pointers in
        // the fixture own nothing.
        column->addWidget(field);
        column->addWidget(palette);
    }
    void TearDown() override { Platform::setColorPanel(nullptr); }

    // Returns a list, not a single name, so that two rings at once fail a comparison just as a
    // missing ring does.
    QList<QString> ringed() const
    {
        QList<QString> names;
        for (const QAbstractButton* swatch : palette->swatches())
            if (swatch->isChecked()) names.append(swatch->accessibleName());
        return names;
    }
    void settle() const { QCoreApplication::processEvents(); }

    std::shared_ptr<test::FakeColorPanel> panel = std::make_shared<test::FakeColorPanel>();
    // Declared ahead of window and palette: the palette is built from *doc, and members are
    // destroyed in reverse, so window deletes the palette while the document still exists.
    std::unique_ptr<EditorDocument> doc = document(300, 200);
    QWidget window;
    QLineEdit* field = new QLineEdit;
    ColorPalette* palette = new ColorPalette(*doc);
};

} // namespace

TEST_F(PaletteWindow, EachSwatchIsTheOnlyOneRingedAfterItsClickInBothLooks)
{
    const QStringList names{QStringLiteral("Red"),  QStringLiteral("Orange"), QStringLiteral("Yellow"), QStringLiteral("Mint"),
                            QStringLiteral("Blue"), QStringLiteral("Purple"), QStringLiteral("White"),  QStringLiteral("Black")};
    // Has to stop the test on a mismatch, because the loop below uses the same index for names,
    // swatches and palette().
    ASSERT_EQ(palette->swatches().size(), names.size());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The scheme is set on the window, and the palette inside it must pick it up; each click
        // then has to give the variant of that scheme.
        Theme::setScheme(&window, scheme);
        palette->refresh();
        for (int i = 0; i < names.size(); ++i) {
            QAbstractButton* swatch = palette->swatches()[i];
            EXPECT_EQ(swatch->toolTip(), names[i]);
            EXPECT_EQ(swatch->accessibleName(), names[i]);
            swatch->click();
            settle();
            EXPECT_EQ(doc->ink(), EditorViewState::palette()[i].ink(scheme));
            EXPECT_EQ(ringed(), QList<QString>{names[i]}) << int(scheme);
        }
    }
    // A light-look red is not the dark look's red.
    doc->setInk(EditorViewState::palette()[0].light);
    // The loop ended in the dark scheme, so the light variant set here belongs to no swatch now on
    // show.
    settle();
    EXPECT_TRUE(ringed().isEmpty());
}

TEST_F(PaletteWindow, ASwatchRecoloursTheSelectionInOneUndoStepAndMovesTheRing)
{
    doc->selectTool(EditTool::select);
    Annotation arrow = mark(EditTool::arrow, {10, 10}, {80, 60});
    arrow.ink = EditorViewState::palette()[0].light;
    // Nothing selects the arrow explicitly: the checks below rely on add() leaving it selected.
    doc->add(arrow);
    settle();
    EXPECT_EQ(ringed(), QList<QString>{QStringLiteral("Red")});

    // Counted after add(), so the step for adding the arrow is not mistaken for the recolouring.
    const qsizetype steps = doc->undoStack().size();
    palette->swatches()[4]->click();
    settle();
    const Ink blue = EditorViewState::palette()[4].light;
    EXPECT_EQ(doc->selectedAnnotation()->ink, blue);
    EXPECT_EQ(doc->ink(), blue);
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    EXPECT_EQ(ringed(), QList<QString>{QStringLiteral("Blue")});

    // Without a selection only the ink for new marks changes.
    doc->setSelectedID(std::nullopt);
    palette->swatches()[7]->click();
    settle();
    EXPECT_EQ(doc->annotations().first().ink, blue);
    EXPECT_EQ(doc->ink(), (Ink{0, 0, 0, 1}));
    // Still the count from the blue click: changing the ink alone adds no undo step.
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
}

TEST_F(PaletteWindow, ClickingASwatchEndsTypingFirst)
{
    window.show();
    window.activateWindow();
    // A field can only hold the focus in an active window, and without this wait the later check
    // for lost focus could pass for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    // QAbstractButton::click() does not move the focus as a mouse press may, so the palette itself
    // has to take it from the field.
    palette->swatches()[1]->click();
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(doc->ink(), EditorViewState::palette()[1].light);
}

TEST_F(PaletteWindow, RingIsDrawnOnlyAroundTheCurrentSwatch)
{
    doc->setInk(EditorViewState::palette()[3].light);
    palette->refresh();
    window.show();
    // Left of the swatch, on the ring 11.5 points from the centre, against the corner's plain ground.
    const auto ringDrawn = [](QAbstractButton* swatch) {
        const QImage image = swatch->grab().toImage();
        const double scale = image.devicePixelRatio();
        // The grabbed image is in device pixels, so widget coordinates are multiplied by the
        // ratio. For a swatch 30 wide at ratio 2, x is (15 - 11.5) * 2 = 7.
        const QColor ring = image.pixelColor(int((swatch->width() / 2.0 - 11.5) * scale), int(swatch->height() / 2.0 * scale));
        return ring != image.pixelColor(0, 0);
    };
    EXPECT_TRUE(ringDrawn(palette->swatches()[3])) << "the ring around Mint";
    EXPECT_FALSE(ringDrawn(palette->swatches()[0])) << "no ring around Red";
}

TEST_F(PaletteWindow, AColourDraggedInThePanelIsOneUndoStep)
{
    doc->selectTool(EditTool::select);
    Annotation pen = mark(EditTool::pen, {10, 10}, {80, 60});
    doc->add(pen);
    const Ink original = pen.ink;
    const qsizetype steps = doc->undoStack().size();

    palette->colorWell()->click();
    ASSERT_EQ(panel->requests.size(), 1);
    EXPECT_EQ(panel->requests.first().title, QStringLiteral("Custom color"));
    EXPECT_EQ(panel->requests.first().colour, original.color());
    // Twelve picks with red running 0, 20, 40 up to 220, which is why the last colour is (220, 90,
    // 200).
    for (int shade = 0; shade < 12; ++shade) ASSERT_TRUE(panel->pick(QColor(20 * shade, 90, 200)));
    EXPECT_EQ(doc->selectedAnnotation()->ink, Ink::fromColor(QColor(220, 90, 200)));
    EXPECT_EQ(doc->ink(), Ink::fromColor(QColor(220, 90, 200)));
    EXPECT_EQ(doc->undoStack().size(), steps + 1) << "one step for the whole drag";
    settle();
    EXPECT_TRUE(ringed().isEmpty()) << "a colour outside the palette rings nothing";

    // A single undo must go back past all twelve shades to the ink from before the drag, not to
    // the shade before the last.
    doc->undo();
    EXPECT_EQ(doc->selectedAnnotation()->ink, original);

    // After the undo the next pick is a new step of its own, and the exact palette colour rings its swatch.
    panel->pick(QColor(255, 59, 48));
    // The undo took the count back to steps, so the new pick brings it to steps + 1 and clears
    // what could have been redone.
    EXPECT_EQ(doc->undoStack().size(), steps + 1);
    EXPECT_TRUE(doc->redoStack().isEmpty());
    settle();
    EXPECT_EQ(ringed(), QList<QString>{QStringLiteral("Red")});

    // Another selection starts another step too.
    Annotation second = mark(EditTool::line, {5, 5}, {50, 50});
    doc->add(second);
    const qsizetype afterAdd = doc->undoStack().size();
    // The panel is not opened again; its picks now go to the line just added, and these two share
    // one step while the pen keeps its red.
    panel->pick(QColor(0, 0, 0));
    panel->pick(QColor(10, 10, 10));
    EXPECT_EQ(doc->undoStack().size(), afterAdd + 1);
    EXPECT_EQ(doc->annotations().first().ink, Ink::fromColor(QColor(255, 59, 48)));
}
