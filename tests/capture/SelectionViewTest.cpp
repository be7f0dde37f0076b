/*
 * Drives one selection view with synthetic mouse and key events and checks the rectangles, hints,
 * hooks and painting that come out. Input is in points while selections snap to display pixels, so
 * at the fixture's scale of 2 the results fall on half points. Finished rectangles and
 * cancellations go through the done hook into results, and selection() shows the state in between.
 * The view does not close itself after a result, so tests can go on using it but must clear
 * results, and at times the selection, between steps.
 */
#include "QtPrinters.h"
#include "capture/SelectionView.h"
#include "ui/Brand.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <vector>

using namespace vesk;

namespace {

// One display of 1440 × 900 points at scale 2 (2880 × 1800 pixels), recording every hook call.
class SelectionViewTest : public testing::Test {
protected:
    // Size and scale together set the pixel limits the tests count on: 1440 × 900 points at scale
    // 2 allow up to 2880 × 1800 pixels.
    void SetUp() override
    {
        view.resize(1440, 900);
        view.setPixelScale(2);
        view.setDone([this](std::optional<QRectF> rect) { results.push_back(rect); });
        view.show();
    }

    // A move sent through here has the left button held and so continues a drag; use hover() for a
    // pointer with no button down.
    void mouse(QEvent::Type type, QPointF at, Qt::KeyboardModifiers modifiers = {})
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.mapToGlobal(at), button, held, modifiers);
        QApplication::sendEvent(&view, &event);
    }
    void hover(QPointF at)
    {
        QMouseEvent event(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, {});
        QApplication::sendEvent(&view, &event);
    }
    void dragAndRelease(QPointF from, QPointF to, Qt::KeyboardModifiers modifiers = {})
    {
        mouse(QEvent::MouseButtonPress, from, modifiers);
        mouse(QEvent::MouseMove, to, modifiers);
        mouse(QEvent::MouseButtonRelease, to, modifiers);
    }
    // Events go straight to the view, or to the target when one is given, so keyboard focus plays
    // no part.
    void key(QEvent::Type type, int code, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false,
             QWidget* target = nullptr)
    {
        QKeyEvent event(type, code, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(target ? target : &view, &event);
    }
    void press(int code, Qt::KeyboardModifiers modifiers = {}) { key(QEvent::KeyPress, code, modifiers); }
    // Setting the index of a QComboBox does not emit activated(), which Qt keeps for the user's
    // choice, so the signal is sent by hand. The aspect's raw value serves as the row in the
    // picker.
    void chooseAspect(CaptureAspect aspect)
    {
        auto* picker = view.findChild<QComboBox*>();
        picker->setCurrentIndex(CaptureAspects::rawValue(aspect));
        Q_EMIT picker->activated(picker->currentIndex());
    }
    // setText() does not emit textEdited(), so both signals are sent by hand. The view sees two
    // edits, the new width first together with the old height, and a selection-started hook counts
    // both.
    void typeSize(const QString& width, const QString& height)
    {
        const auto fields = view.findChildren<QLineEdit*>();
        fields[0]->setText(width);
        Q_EMIT fields[0]->textEdited(width);
        fields[1]->setText(height);
        Q_EMIT fields[1]->textEdited(height);
    }

    SelectionView view;
    std::vector<std::optional<QRectF>> results;
};

} // namespace

TEST_F(SelectionViewTest, DragsSnapToWholeDisplayPixelsAndWholeMultiplesOfTheAspect)
{
    struct Case {
        const char* name;
        CaptureAspect aspect;
        QPointF from, to;
        Qt::KeyboardModifiers modifiers;
        QRectF expected; // points
    };
    // Shift turns the portrait drag of 200 × 50 points into a square on the longer side, 200. The
    // square from (1400, 850) has 40 points to the right edge and 50 to the bottom, so 40 wins.
    // The classic drag has 30 points, 60 pixels, up to the top: 20 steps of 4 × 3 pixels make 80 ×
    // 60 pixels, or 40 × 30 points. In the half-point case 10.25 × 2 = 20.5 rounds to 21, so the
    // left edge is 10.5.
    const Case cases[] = {
        // n = floor(max(200 / 16, 20 / 9)) = 12 → 192 × 108 pixels.
        {"landscape", CaptureAspect::landscape, {100, 100}, {200, 110}, {}, {100, 100, 96, 54}},
        {"free up-left", CaptureAspect::free, {100, 100}, {50.2, 79.8}, {}, {50, 80, 50, 20}},
        {"half points snap", CaptureAspect::free, {10.25, 10}, {20, 20}, {}, {10.5, 10, 9.5, 10}},
        {"shift squares portrait", CaptureAspect::portrait, {100, 100}, {300, 150}, Qt::ShiftModifier,
         {100, 100, 200, 200}},
        {"square stops at both edges", CaptureAspect::square, {1400, 850}, {1500, 1000}, {}, {1400, 850, 40, 40}},
        {"classic up-left stops at the top", CaptureAspect::classic, {500, 30}, {0, 0}, {}, {460, 0, 40, 30}},
        {"free beyond the edge reaches it", CaptureAspect::free, {1000, 800}, {5000, 5000}, {},
         {1000, 800, 440, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseAspect(c.aspect);
        results.clear();
        dragAndRelease(c.from, c.to, c.modifiers);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], c.expected);
    }
    // The label counts pixels: 96 × 54 points times 2.
    EXPECT_EQ(SelectionView::sizeLabel(QRectF(100, 100, 96, 54), 2), QStringLiteral("192 × 108 px"));
}

TEST_F(SelectionViewTest, ClickWithoutMovementDeliversNothingAndClearsTheDrag)
{
    dragAndRelease({300, 300}, {300, 300});
    // A plain click is not a cancellation: the done hook is not called at all, not even with an
    // empty value.
    EXPECT_TRUE(results.empty());
    EXPECT_EQ(view.selection(), std::nullopt);
    // A constrained drag shorter than one ratio step is no selection either.
    chooseAspect(CaptureAspect::landscape);
    // The drag covers 10 × 2 pixels; max(10 / 16, 2 / 9) is below 1, so the floor gives zero steps
    // and an empty rectangle.
    dragAndRelease({300, 300}, {305, 301});
    EXPECT_TRUE(results.empty());
}

TEST_F(SelectionViewTest, SpaceMovesTheSelectionAndStopsAtTheEdgeKeepingItsPixelSize)
{
    mouse(QEvent::MouseButtonPress, {100, 100});
    mouse(QEvent::MouseMove, {200, 150});
    press(Qt::Key_Space);
    // With Space held, the pointer's movement of (50, 20) shifts the rectangle and leaves its size
    // alone.
    mouse(QEvent::MouseMove, {250, 170});
    EXPECT_EQ(view.selection(), QRectF(150, 120, 100, 50));
    mouse(QEvent::MouseMove, {5000, 5000});
    // The far edges stop at the display's: 1440 - 100 = 1340 and 900 - 50 = 850.
    EXPECT_EQ(view.selection(), QRectF(1340, 850, 100, 50));
    // An auto-repeated Space changes nothing; releasing Space resumes resizing from the moved corner.
    key(QEvent::KeyPress, Qt::Key_Space, {}, true);
    key(QEvent::KeyRelease, Qt::Key_Space);
    // Resizing goes on from where the pointer was when Space came up. Moving back by 10 takes 10
    // off both sides, although the pointer is still far outside the display.
    mouse(QEvent::MouseMove, {4990, 4990});
    mouse(QEvent::MouseButtonRelease, {4990, 4990});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QRectF(1340, 850, 90, 40));
}

TEST_F(SelectionViewTest, SpaceBeforeADragOrInExactModeIsNotAMove)
{
    // Built here and not through press(), because the test has to read afterwards whether the view
    // accepted the event.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, {});
    QApplication::sendEvent(&view, &space);
    EXPECT_FALSE(space.isAccepted()); // passed on to the parent
    dragAndRelease({100, 100}, {110, 110});
    EXPECT_EQ(results.back(), QRectF(100, 100, 10, 10));

    chooseAspect(CaptureAspect::exact);
    typeSize(QStringLiteral("200"), QStringLiteral("100"));
    mouse(QEvent::MouseButtonPress, {10, 10});
    QKeyEvent exactSpace(QEvent::KeyPress, Qt::Key_Space, {});
    QApplication::sendEvent(&view, &exactSpace);
    EXPECT_FALSE(exactSpace.isAccepted());
    mouse(QEvent::MouseMove, {20, 20});
    // In exact mode the rectangle follows the pointer even with the button down, and Space changes
    // nothing: 200 × 100 pixels stay 100 × 50 points.
    EXPECT_EQ(view.selection(), QRectF(20, 20, 100, 50));
}

TEST_F(SelectionViewTest, ExactSizeParsesWholePixelsThatFitTheDisplay)
{
    chooseAspect(CaptureAspect::exact);
    // Surrounding white space and a leading plus sign are accepted.
    typeSize(QStringLiteral("  640\t"), QStringLiteral("+480"));
    EXPECT_EQ(view.hintText(), QStringLiteral("Move the pointer to position your selection, then click. "
                                              "Dimensions are display pixels. Esc cancels."));
    // The click places the top-left corner, pushed back inside the display.
    mouse(QEvent::MouseButtonPress, {1400, 880});
    mouse(QEvent::MouseButtonRelease, {1400, 880});
    ASSERT_EQ(results.size(), 1u);
    // 640 × 480 pixels are 320 × 240 points, so the corner is pushed back to 1440 - 320 = 1120 and
    // 900 - 240 = 660.
    EXPECT_EQ(results[0], QRectF(1120, 660, 320, 240));
    view.clearSelection(); // the owner closes the view after done; start afresh

    const QString limits = QStringLiteral("Enter whole pixels that fit this display (up to 2880 × 1800).");
    // The height stays valid, so the width alone causes each refusal. 2881 is one pixel over this
    // display, and the twenty-digit number is too large for a 64-bit signed integer.
    for (const QString& width : {QStringLiteral("0"), QStringLiteral("32001"), QStringLiteral("6.5"),
                                 QStringLiteral("word"), QStringLiteral("2881"), QStringLiteral("-5"),
                                 QStringLiteral(""), QStringLiteral("99999999999999999999")}) {
        SCOPED_TRACE(width.toStdString());
        typeSize(width, QStringLiteral("480"));
        EXPECT_EQ(view.hintText(), limits);
        results.clear();
        mouse(QEvent::MouseButtonPress, {100, 100});
        mouse(QEvent::MouseButtonRelease, {100, 100});
        EXPECT_TRUE(results.empty()) << "an invalid size must ignore the press";
    }
    view.setIsFrozen(true);
    EXPECT_EQ(view.hintText(), QStringLiteral("Screen frozen · ") + limits);
    // The display's full size is still valid, so the hint goes back to the placing instructions in
    // their frozen wording.
    typeSize(QStringLiteral("2880"), QStringLiteral("1800"));
    EXPECT_EQ(view.hintText(), QStringLiteral("Screen frozen · Position the selection, then click.\n"
                                              "Dimensions are display pixels · Esc cancels."));
}

TEST_F(SelectionViewTest, ExactPreviewFollowsThePointerButNotOverTheHud)
{
    chooseAspect(CaptureAspect::exact);
    typeSize(QStringLiteral("100"), QStringLiteral("60"));
    hover({300.2, 200.6});
    // 300.2 × 2 = 600.4 rounds to 600 pixels and 200.6 × 2 = 401.2 to 401, hence 300 and 200.5
    // points.
    EXPECT_EQ(view.selection(), QRectF(300, 200.5, 50, 30));
    hover(view.hudFrame().center());
    EXPECT_EQ(view.selection(), std::nullopt);
}

TEST_F(SelectionViewTest, KeysEscapeCancelsRCyclesAndTheHandlerGoesFirst)
{
    std::vector<int> handled;
    view.setKeyHandler([&](QKeyEvent* event) {
        handled.push_back(event->key());
        // The handler would claim Escape if it were asked, so the empty list below shows that
        // Escape is dealt with before it.
        return event->key() == Qt::Key_X || event->key() == Qt::Key_Escape;
    });
    press(Qt::Key_Escape);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], std::nullopt);
    EXPECT_TRUE(handled.empty()) << "Escape never reaches the key handler";

    // Starts from the free aspect and returns to it after five presses. Exact is not part of the
    // cycle; from there R leads to square, as checked further down.
    const CaptureAspect cycle[] = {CaptureAspect::square, CaptureAspect::landscape, CaptureAspect::portrait,
                                   CaptureAspect::classic, CaptureAspect::free};
    for (const CaptureAspect expected : cycle) {
        press(Qt::Key_R);
        EXPECT_EQ(view.aspect(), expected);
    }
    // Shift does not block the shortcut, but Control does: the next press leaves the aspect as it
    // is.
    press(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(view.aspect(), CaptureAspect::square);
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(view.aspect(), CaptureAspect::square);
    chooseAspect(CaptureAspect::exact);
    press(Qt::Key_R);
    EXPECT_EQ(view.aspect(), CaptureAspect::square);

    // R is ignored during a drag unless a selection-started hook is set.
    mouse(QEvent::MouseButtonPress, {10, 10});
    press(Qt::Key_R);
    EXPECT_EQ(view.aspect(), CaptureAspect::square);
    // Other keys still reach the handler in the middle of a drag.
    press(Qt::Key_X);
    EXPECT_EQ(handled.back(), Qt::Key_X);
    mouse(QEvent::MouseButtonRelease, {10, 10});

    results.clear();
    view.findChild<QPushButton*>()->click();
    chooseAspect(CaptureAspect::exact);
    // Sent to the width field and not to the view: Escape cancels while a size is being typed,
    // too. The button click before it gave the first of the two empty results.
    key(QEvent::KeyPress, Qt::Key_Escape, {}, false, view.findChildren<QLineEdit*>()[0]);
    EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt, std::nullopt}));
}

TEST_F(SelectionViewTest, HooksTargetModeAndPinnedTarget)
{
    int started = 0;
    view.setSelectionStarted([&] { ++started; });
    mouse(QEvent::MouseButtonPress, {10, 10});
    press(Qt::Key_R); // allowed mid-drag with the hook set; clears the drag
    EXPECT_EQ(view.aspect(), CaptureAspect::square);
    EXPECT_EQ(view.selection(), std::nullopt);
    chooseAspect(CaptureAspect::exact);
    typeSize(QStringLiteral("10"), QStringLiteral("10"));
    // One call for the mouse press, one for R, one for choosing exact and two for the edited size
    // fields.
    EXPECT_EQ(started, 1 + 1 + 1 + 2);

    std::vector<QPointF> picked;
    chooseAspect(CaptureAspect::free);
    // Offers no target left of x = 100 and one fixed rectangle elsewhere, so a hover shows whether
    // the view asked for the pointer's position.
    view.setTargetProvider([](QPointF p) -> std::optional<QRectF> {
        if (p.x() < 100) return std::nullopt;
        return QRectF(100, 100, 300, 200);
    });
    view.setTargetPicked([&](QPointF p) { picked.push_back(p); });
    hover({50, 50});
    EXPECT_EQ(view.selection(), std::nullopt);
    hover({150, 150});
    EXPECT_EQ(view.selection(), QRectF(100, 100, 300, 200));
    dragAndRelease({150, 150}, {400, 400});
    // The point reported is that of the release, not of the press at (150, 150).
    EXPECT_EQ(picked, std::vector<QPointF>{QPointF(400, 400)});
    EXPECT_TRUE(results.empty()) << "target mode reports the point, not a rectangle";

    // The accessory sits in the HUD's first row; the HUD grows by its height and narrows to its width.
    auto* accessory = new QWidget;
    view.installAccessory(accessory, 40, 500);
    // The HUD is centred, (1440 - 500) / 2 = 470, and ends 24 points above the bottom edge. Its
    // height of 150 includes the accessory's 40.
    EXPECT_EQ(view.hudFrame(), QRectF(470, 900 - 150 - 24, 500, 150));
    EXPECT_EQ(accessory->height(), 40);
    view.setShowsAspectControls(false);
    EXPECT_EQ(view.hintText(), QStringLiteral("Drag to capture · Esc to cancel"));
    EXPECT_FALSE(view.findChild<QComboBox*>()->isVisibleTo(&view));

    view.setPinnedTarget(QRectF(1, 2, 3, 4));
    // The provider offers nothing at this point, so the rectangle shown must be the pinned one.
    hover({50, 50});
    EXPECT_EQ(view.selection(), QRectF(1, 2, 3, 4));
    view.clearSelection();
    EXPECT_EQ(view.selection(), std::nullopt);
}

TEST_F(SelectionViewTest, DrawsDimmedStillUndimmedSelectionMintOutlineAndLoupe)
{
    // At scale 1 points and pixels coincide, so pixels of the grabbed image can be addressed with
    // the drag's coordinates.
    view.resize(400, 300);
    view.setPixelScale(1);
    QImage still(400, 300, QImage::Format_RGB32);
    still.fill(Qt::white);
    view.setPreview(QPixmap::fromImage(still));
    view.setPreviewPixels(still);
    mouse(QEvent::MouseButtonPress, {50, 50});
    mouse(QEvent::MouseMove, {150, 150});

    QImage shot = view.grab().toImage();
    EXPECT_NEAR(qRed(shot.pixel(20, 20)), 184, 2);   // 28 % black over white
    EXPECT_EQ(shot.pixel(100, 100), qRgb(255, 255, 255)); // the selection shows the still undimmed
    // This lies on the selection's top edge, between a dimmed and an undimmed part of the white
    // still. Both of those are grey or white, so more green than red can come only from the
    // outline.
    const QColor edge = shot.pixelColor(100, 50);
    EXPECT_LT(edge.red(), 230);
    EXPECT_GT(edge.green(), edge.red());
    // The loupe panel flips above the pointer near the bottom edge: (174, 8, 142, 165).
    EXPECT_LT(qRed(shot.pixel(300, 150)), 40);

    key(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier); // Option hides the loupe
    shot = view.grab().toImage();
    // The same pixel is dimmed still again, 255 × 0.72 ≈ 184, so the loupe is no longer drawn
    // there.
    EXPECT_NEAR(qRed(shot.pixel(300, 150)), 184, 2);
}

TEST(SelectionViewLabel, SitsAboveOrBelowAndKeepsFromTheSides)
{
    const QRectF bounds(0, 0, 1000, 600);
    const QSizeF text(100, 15);
    // There is room above, so the label starts 28 points over the rectangle and lines up with its
    // left side.
    EXPECT_EQ(SelectionView::labelOrigin({200, 100, 50, 50}, text, bounds), QPointF(200, 72));
    // The same 28 points would put the label at y = 9, too near the top, so it goes 14 points
    // below the bottom edge: 87 + 14 = 101.
    EXPECT_EQ(SelectionView::labelOrigin({200, 37, 50, 50}, text, bounds), QPointF(200, 101));
    // A selection filling the display leaves no room above or below, so the label moves inside,
    // near the bottom, 14 points from the left.
    EXPECT_EQ(SelectionView::labelOrigin({0, 0, 1000, 600}, text, bounds), QPointF(14, 570));
    // Starting at 950 the text would end at 1050; it is pulled back to 1000 - 100 - 14 = 886.
    EXPECT_EQ(SelectionView::labelOrigin({950, 100, 50, 50}, text, bounds), QPointF(886, 72));
}
