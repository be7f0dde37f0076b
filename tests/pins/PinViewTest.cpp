/*
 * Drives the pin's widgets with synthetic events: the image view that turns wheel and pointer
 * input into opacity and movement, the panel that is its window, and the full view with its
 * controls. Input travels outward through callbacks or the controller, and the tests read the
 * result from the stored record, the panel's geometry or the visible controls. Window moves are
 * reported later from the event loop, so those checks wait. Close events behave differently
 * depending on whether the window system or the program sent them.
 */
#include "PinActionsFixture.h"

#include "pins/PinImageView.h"
#include "pins/PinPanel.h"
#include "pins/PinnedView.h"
#include "support/Eventually.h"
#include "ui/PlainLabel.h"
#include "ui/PlainText.h"
#include "ui/PullDownButton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/QTest>
#include <QtTest/qtestspontaneevent.h>

namespace vesk {
namespace {

using PinView = test::PinActionsFixture;

// As the window system delivers it (sending an event marks it as Vesk's own).
void deliverFromWindowSystem(QWidget* receiver, QEvent* event)
{
    // QtTest's helper can set this flag, which plain event code cannot. The event then goes
    // straight to notify, because sendEvent would clear the flag again.
    QSpontaneKeyEvent::setSpontaneous(event);
    QCoreApplication::instance()->notify(receiver, event);
}

TEST(PinnedViewParts, ChipBarAndWarningDependOnTheSize)
{
    struct Case {
        QSizeF size;
        bool locked;
        bool error;
        bool chip, bar, badge, sizing, warningMenu;
    };
    // The chip needs a height above 170, while the other limits include their own value: sizing
    // starts at a width of 300 and the badge at 180. An error on a narrower pin moves into the
    // menu, so 179.5 gives warningMenu and 180 gives badge. A locked pin shows none of these, even
    // with an error.
    for (const Case& c : std::initializer_list<Case>{
             {{400, 170}, false, false, false, true, false, true, false},
             {{400, 170.5}, false, false, true, true, false, true, false},
             {{179.5, 100}, false, true, false, true, false, false, true},
             {{180, 100}, false, true, false, true, true, false, false},
             {{299.5, 100}, false, false, false, true, false, false, false},
             {{300, 100}, false, false, false, true, false, true, false},
             {{600, 400}, true, true, false, false, false, false, false},
         }) {
        SCOPED_TRACE(testing::Message() << c.size.width() << " x " << c.size.height() << (c.locked ? " locked" : ""));
        const PinnedView::Parts parts = PinnedView::parts(c.size, c.locked, c.error);
        EXPECT_EQ(parts.chip, c.chip);
        EXPECT_EQ(parts.bar, c.bar);
        EXPECT_EQ(parts.badge, c.badge);
        EXPECT_EQ(parts.sizing, c.sizing);
        EXPECT_EQ(parts.warningMenu, c.warningMenu);
    }
}

TEST(PinImageViewTest, WheelAndDrawingMaths)
{
    // A precise scroll changes opacity by 1/300 per unit, so 30 adds 0.1, while a wheel step adds
    // 0.05. Results stay between 0.15 and 1, the range the store accepts: 0.2 - 300/300 would be
    // -0.8 and becomes 0.15.
    EXPECT_NEAR(PinImageView::scrolled(0.5, 30, true), 0.6, 1e-12) << "a precise scroll of 30";
    EXPECT_NEAR(PinImageView::scrolled(0.5, 1, false), 0.55, 1e-12) << "one wheel step";
    EXPECT_EQ(PinImageView::scrolled(0.95, 10, false), 1.0);
    EXPECT_EQ(PinImageView::scrolled(0.2, -300, true), 0.15);

    // A wide image in a square view: centred with empty bands above and below, never cropped.
    PinImageView view;
    view.resize(100, 100);
    QImage wide(200, 100, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    view.setPin(wide, 1, false);
    QImage drawn(100, 100, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // Drawing the children without the window background leaves uncovered pixels transparent,
    // which is how the empty bands are told apart. The 200 x 100 image becomes 100 x 50 and covers
    // rows 25 to 74, so row 26 is red right at the left edge.
    view.render(&drawn, {}, {}, QWidget::DrawChildren);
    EXPECT_EQ(qAlpha(drawn.pixel(50, 10)), 0);
    EXPECT_EQ(drawn.pixel(50, 50), qRgb(255, 0, 0));
    EXPECT_EQ(drawn.pixel(0, 26), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(drawn.pixel(50, 90)), 0);

    view.setPin(wide, 0.5, false);
    // Cleared first, or the half-opaque picture would blend over the opaque one from before.
    drawn.fill(Qt::transparent);
    view.render(&drawn, {}, {}, QWidget::DrawChildren);
    EXPECT_NEAR(qAlpha(drawn.pixel(50, 50)), 128, 1) << "drawn at the pin's opacity";

    double told = -1;
    view.opacityChanged = [&](double value) { told = value; };
    // An angle of 120 is one wheel notch. The pixel delta is left empty, so it counts as a step
    // and not as a precise scroll.
    QWheelEvent up({50, 50}, {50, 50}, {}, {0, 120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &up);
    EXPECT_NEAR(told, 0.55, 1e-12);
    // Reset to a value no opacity can have, so that a call from the locked view would show.
    told = -1;
    view.setPin(wide, 0.5, true);
    QCoreApplication::sendEvent(&view, &up);
    EXPECT_EQ(told, -1) << "a locked pin ignores the wheel";
}

// Without a window manager the pin follows the pointer itself. A press and release with no move between (a
// touchpad's tap, or a double click) and a wobble under the drag distance move nothing.
TEST_F(PinView, ADragMovesOrResizesThePinAndATapLeavesIt)
{
    // Each offset is measured from the starting point, not from the previous step. The held
    // buttons are those still down after the event, so a release carries none.
    struct Step {
        QEvent::Type type;
        QPoint by;
        Qt::MouseButtons held;
    };
    const auto press = [](QPoint by) { return Step{QEvent::MouseButtonPress, by, Qt::LeftButton}; };
    const auto drag = [](QPoint by) { return Step{QEvent::MouseMove, by, Qt::LeftButton}; };
    const auto release = [](QPoint by) { return Step{QEvent::MouseButtonRelease, by, Qt::NoButton}; };
    const auto hover = [](QPoint by) { return Step{QEvent::MouseMove, by, Qt::NoButton}; };
    const QPoint centre(150, 100);
    const QPoint corner(295, 195);
    struct Case {
        const char* name;
        bool locked;
        QPoint at;
        QList<Step> steps;
        QRect frame;
    };
    // Several cases end with a hover, a move with no button held, which would shift the panel if
    // the drag had not ended. The drag finishes at (-60, 40) from its press, taking (100, 100) to
    // (40, 140). Pulling the corner 60 to the right widens 300 to 360, and the height follows the
    // 3:2 shape from 200 to 240.
    for (const Case& c : std::initializer_list<Case>{
             {"tap", false, centre, {press({}), release({}), hover({-90, -60})}, {100, 100, 300, 200}},
             {"double click", false, centre,
              {press({}), release({}), {QEvent::MouseButtonDblClick, {}, Qt::LeftButton}, release({}), hover({80, 40})},
              {100, 100, 300, 200}},
             {"wobble", false, centre, {press({}), drag({2, 1}), drag({-1, 3}), release({}), hover({60, 60})}, {100, 100, 300, 200}},
             {"drag", false, centre, {press({}), drag({20, 0}), drag({-60, 40}), release({-60, 40}), hover({90, 90})},
              {40, 140, 300, 200}},
             {"corner", false, corner, {press({}), drag({60, 0}), release({60, 0}), hover({90, 90})}, {100, 100, 360, 240}},
             {"locked", true, centre, {press({}), drag({60, 40}), release({60, 40})}, {100, 100, 300, 200}},
         }) {
        SCOPED_TRACE(c.name);
        PinPanel panel;
        auto* view = new PinImageView;
        panel.setContent(view);
        panel.apply(QRect(100, 100, 300, 200), false);
        // Only the view is told of the lock, since the panel above was applied unlocked. The
        // locked case therefore tests the view's own refusal to drag. The null image shows that
        // dragging does not depend on a picture.
        view->setPin(QImage(), 1, c.locked);
        panel.show();
        // Taken once in screen coordinates, before the panel starts to move.
        const QPoint start = view->mapToGlobal(c.at);
        for (const Step& step : c.steps) {
            const QPoint global = start + step.by;
            const Qt::MouseButton button = step.type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
            // The local position is worked out anew for each event, because the panel may have
            // moved under the pointer since the last one.
            QMouseEvent event(step.type, view->mapFromGlobal(global), global, button, step.held, Qt::NoModifier);
            QApplication::sendEvent(view, &event);
        }
        EXPECT_EQ(panel.geometry(), c.frame);
    }
}

TEST_F(PinView, ThePanelAppliesFrameAndLockOnlyWhenTheyChange)
{
    PinPanel panel;
    int reported = 0;
    QRect told;
    panel.didMoveFrame = [&](const QRect& frame) {
        ++reported;
        told = frame;
    };
    panel.apply(QRect(10, 20, 300, 200), false);
    EXPECT_TRUE(panel.configured());
    // The first apply counts as a lock change even though it applies false, as nothing had been
    // configured before.
    EXPECT_EQ(panel.lockChanges(), 1);
    EXPECT_EQ(panel.geometry(), QRect(10, 20, 300, 200));
    EXPECT_EQ(panel.aspect(), QSize(300, 200));
    EXPECT_EQ(reported, 0) << "a frame the panel was given is not a user move";

    panel.apply(QRect(10, 20, 300, 200), false);
    panel.apply(QRect(40, 20, 300, 200), false);
    EXPECT_EQ(panel.lockChanges(), 1) << "only the frame changed";
    panel.apply(QRect(40, 20, 300, 200), true);
    EXPECT_EQ(panel.lockChanges(), 2);
    // The lock is carried by the window's own flags, so clicks pass through to whatever lies
    // beneath and the pin cannot take focus.
    EXPECT_TRUE(panel.windowHandle()->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel.windowHandle()->flags() & Qt::WindowDoesNotAcceptFocus);
    panel.apply(QRect(40, 20, 300, 200), false);
    EXPECT_FALSE(panel.windowHandle()->flags() & Qt::WindowTransparentForInput);

    panel.show();
    panel.move(60, 20);
    EXPECT_EQ(reported, 0) << "a window on its way onto the screen is where the window manager puts it";
    ASSERT_TRUE(test::eventually([&] { return reported == 1; })) << "where it is once on the screen counts";
    EXPECT_EQ(told, QRect(60, 20, 300, 200));
    // Two moves in one turn must collapse into a single report holding the last position, 80 and
    // not 70.
    panel.move(70, 20);
    panel.move(80, 20);
    EXPECT_EQ(reported, 1) << "told once the window system's events of this turn are in";
    ASSERT_TRUE(test::eventually([&] { return reported == 2; })) << "the user's moves are told, once";
    EXPECT_EQ(told, QRect(80, 20, 300, 200));

    int closes = 0;
    panel.onClose = [&] { ++closes; };
    // A close event starts out accepted, so finding it refused afterwards shows that the panel
    // declined it.
    QCloseEvent request;
    deliverFromWindowSystem(&panel, &request);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(request.isAccepted()) << "a close request leaves the window to the controller";

    panel.close();
    EXPECT_EQ(closes, 1) << "Vesk closing its windows as it quits keeps the pin";
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PinView, ThePanelActsOnEachKeyOnceAndLetsOthersThrough)
{
    PinPanel panel;
    QList<int> offered;
    // Returning true means the key was handled. Qt can offer a key as a shortcut override before
    // the key press itself, so one stroke may reach the panel twice: a handled key must be acted
    // on once, while an unhandled one may be offered again.
    panel.onKey = [&](const QKeyEvent& event) {
        offered.append(event.key());
        return event.key() == Qt::Key_Left || event.key() == Qt::Key_L;
    };
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Left);
    QTest::keyClick(&panel, Qt::Key_L, Qt::ControlModifier);
    QTest::keyClick(&panel, Qt::Key_A);
    EXPECT_EQ(offered.count(Qt::Key_Left), 1) << "a handled key is not acted on again when it arrives";
    EXPECT_EQ(offered.count(Qt::Key_L), 1);
    EXPECT_GE(offered.count(Qt::Key_A), 1) << "an unhandled key is offered, then handled as usual";
}

TEST_F(PinView, TheViewFollowsThePinAndItsControlsReachTheController)
{
    const QUuid id = pin({400, 200}, QRectF(100, 100, 400, 200));
    controller.synchronize();
    // The view as its panel holds it, in a window that resizes it at once.
    QWidget host;
    auto* view = new PinnedView(controller, id, &host);
    host.show();
    view->resize(400, 200);
    // Visibility is asked relative to the view, so the answer does not depend on whether the host
    // window is on the screen yet. The chip shows because 200 is above its height limit of 170.
    EXPECT_TRUE(view->chip()->isVisibleTo(view));
    EXPECT_FALSE(view->bar()->isVisibleTo(view)) << "the whole picture shows until the pointer comes over it";
    // The bar appears only on this event. The pin is 400 wide, enough for the slider, and nothing
    // has failed, so there is no badge.
    QEnterEvent enter(QPointF(200, 100), QPointF(200, 100), QPointF(200, 100));
    QApplication::sendEvent(view, &enter);
    EXPECT_TRUE(view->bar()->isVisibleTo(view));
    EXPECT_FALSE(view->badge()->isVisibleTo(view));
    EXPECT_TRUE(view->slider()->isVisibleTo(view));
    EXPECT_FALSE(view->placeholder()->isVisibleTo(view));
    EXPECT_EQ(view->more()->toolTip(), PlainText::toolTip(QStringLiteral("Pin options")));
    EXPECT_EQ(view->image()->accessibleName(), "Pinned screenshot: Pinned 1");
    EXPECT_EQ(view->toolTip(), "Drag to move. Arrow keys nudge; Shift moves 10 points. Scroll to adjust opacity.");

    // The slider counts in thousandths: 400 is an opacity of 0.4, shown as 40%.
    view->slider()->setValue(400);
    EXPECT_DOUBLE_EQ(record(id).opacity, 0.4);
    EXPECT_EQ(view->percent()->text(), "40%");
    view->button(QStringLiteral("plus"))->click();
    // One press of plus adds a tenth to the width, 400 to 440.
    EXPECT_NEAR(record(id).frame.width(), 440, 1e-9);

    view->button(QStringLiteral("lock"))->click();
    EXPECT_TRUE(record(id).locked);
    EXPECT_EQ(controller.state.message, PinController::lockedMessage);
    EXPECT_FALSE(view->bar()->isVisibleTo(view));
    EXPECT_FALSE(view->chip()->isVisibleTo(view));
    EXPECT_EQ(view->toolTip(), "Click-through pin. Unlock from the Pins menu in Vesk’s main menu.");
    // Needed before the error checks, since a locked pin hides the badge and the menu warning
    // alike.
    controller.unlockAll();

    failWrites = true;
    // The change gives the flush something to save, and its failure sets the error that the
    // controls below display.
    controller.setOpacity(id, 0.9);
    EXPECT_FALSE(controller.flush());
    // One point under the badge's limit of 180, so the options button takes over the warning with
    // its symbol and tooltip.
    view->resize(179, 100);
    EXPECT_FALSE(view->badge()->isVisibleTo(view));
    EXPECT_EQ(view->more()->property("vesk.symbol"), "exclamationmark.triangle");
    EXPECT_EQ(view->more()->toolTip(), PlainText::toolTip(*controller.state.error));
    view->resize(180, 100);
    EXPECT_TRUE(view->badge()->isVisibleTo(view));
    EXPECT_EQ(view->more()->property("vesk.symbol"), "ellipsis");
    // Writes must work again before the click, because the badge's retry clears the error only if
    // the save succeeds.
    failWrites = false;
    view->badge()->click();
    EXPECT_FALSE(controller.state.error) << "the badge retries the save";
    EXPECT_FALSE(view->badge()->isVisibleTo(view));

    controller.state.images.remove(id);
    // The preview was taken out of the state directly, so the view has to be told to look again.
    view->refresh();
    EXPECT_TRUE(view->placeholder()->isVisibleTo(view)) << "no preview: the placeholder";

    view->button(QStringLiteral("xmark"))->click();
    EXPECT_FALSE(controller.record(id));
}

TEST_F(PinView, ACloseRequestClosesThePinAndAGoneControllerLeavesTheViewInert)
{
    const QUuid id = pin();
    PinPanel* panel = controller.panel(id);
    ASSERT_TRUE(panel);
    // Turns null by itself when the panel is destroyed, where a plain pointer would dangle.
    QPointer<PinPanel> watched(panel);
    QCloseEvent request;
    deliverFromWindowSystem(panel, &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_FALSE(controller.record(id));
    // The panel is deleted through a posted event, and no event loop runs here to deliver it, so
    // it is flushed by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched) << "the controller disposed of the panel";

    // Held by pointer so that it can be destroyed while the view still exists, and kept in a
    // folder of its own, apart from the fixture's pins.
    auto gone = std::make_unique<PinController>(root.filePath(QStringLiteral("Other")), false,
                                                [this] { return displays; });
    QImage picture(50, 50, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::blue);
    const QUuid other = *gone->pin(picture, QStringLiteral("other"));
    PinnedView view(*gone, other);
    gone.reset();
    // With the controller gone the click has nothing to act on, and simply getting past this line
    // is the check.
    view.button(QStringLiteral("xmark"))->click();
    // The caller owns the menu. It must still be returned, only without actions, so that code
    // showing it needs no special case.
    std::unique_ptr<QMenu> menu(view.image()->contextMenu());
    EXPECT_TRUE(menu->actions().isEmpty());
}

} // namespace
} // namespace vesk
