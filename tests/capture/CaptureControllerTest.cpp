/*
 * Drives CaptureController through whole captures against a fake screen, cursor and window list,
 * and checks what is grabbed, saved, announced and shown again afterwards. A typical test starts a
 * capture with run(), plays the user by sending mouse events to the selector or clicking in the
 * picker, then waits until the controller is idle and the model has saved. The controller's sleep
 * hook is replaced by one that notes the duration and returns at once, so delays become a list to
 * compare. Recorder and UnifiedCaptureController are shared by the whole process and must be put
 * back after a test.
 */
#include "capture/CaptureController.h"

#include "capture/CapturePlatformFixture.h"
#include "capture/RecognizedTextView.h"
#include "capture/RegionSelector.h"
#include "capture/SelectionPanel.h"
#include "capture/WindowPicker.h"
#include "capture/allinone/UnifiedCaptureController.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "recording/Recorder.h"
#include "support/AwaitTask.h"
#include "support/FakeScreen.h"
#include "support/HeldCommits.h"
#include "ui/VeskWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Window grabs in one colour, the window's id as the width.
class WindowGrabber : public test::FakeScreenGrabber {
public:
    // Tests give window 300 a frame 400 wide, so a saved item 300 wide can only come from grabbing
    // that window itself, not from cutting its frame out of the screen.
    QImage grabWindow(quint32 window) override
    {
        QImage image(static_cast<int>(window), 90, QImage::Format_RGB32);
        image.fill(Qt::cyan);
        return image;
    }
};

ScreenWindow window(quint32 id, QRect frame, QString title = QStringLiteral("Notes"))
{
    ScreenWindow w;
    w.id = id;
    w.title = std::move(title);
    w.applicationName = QStringLiteral("notes");
    w.frameRect = frame;
    w.clientRect = frame;
    w.onScreen = true;
    return w;
}

class CaptureControllerTest : public test::CapturePlatformFixture {
protected:
    // The base fixture goes first because the model and the displays come from it. The fakes are
    // installed before the controller is built, and the library callback only counts, so a test
    // can tell whether a capture brought the library forward.
    void SetUp() override
    {
        CapturePlatformFixture::SetUp();
        Platform::setWindowList(windows);
        Platform::setScreenGrabber(grabber);
        Platform::setScreenCursor(std::make_shared<test::FakeScreenCursor>());
        model->onShowLibrary = [this] { ++libraryShown; };
        controller = std::make_unique<CaptureController>(*model);
        // The coroutine never suspends, so a delay of seconds costs no time. The frozen status is
        // copied at the moment of each wait because later steps of the same capture overwrite it.
        controller->sleep = [this](std::chrono::milliseconds duration, CancellableTask*) -> QCoro::Task<> {
            sleeps.append(duration);
            frozenStatusAtSleep.append(model->frozenCaptureStatus());
            co_return;
        };
    }

    // Both singletons outlive the test, and a busy state left in either would make the next test's
    // run() refuse. Windows that a test opened, such as recognized text, are closed here so that a
    // later search by title cannot find them; ownWindow belongs to the fixture and is skipped.
    void TearDown() override
    {
        Recorder::shared().starting = false;
        UnifiedCaptureController::shared().setPhase(UnifiedCaptureController::Phase::idle);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window != &ownWindow) window->close();
        }
    }

    const ScreenDisplay display() { return displays->displays().first(); }

    // Waiting runs the event loop, which the controller's coroutines need to go on. After five
    // seconds it gives up and returns false, so callers assert on the result.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }
    // The pointer is set only after the still behind the selection has been grabbed, so a test may
    // look at sleeps and grabs once this returns true.
    bool selectorShown() { return waitFor([&] { return controller->selector != nullptr; }); }
    // The capture has ended and what it took is saved.
    bool ended() { return waitFor([&] { return !controller->capturing && !model->saving(); }); }

    // A left-button event on the first panel of the selector on screen, in the panel's own points.
    void send(QEvent::Type type, QPointF at)
    {
        // A failed ASSERT leaves only this helper and not the test, so tests check selectorShown()
        // before they send anything.
        ASSERT_TRUE(controller->selector);
        QWidget* view = controller->selector->panels().first()->content();
        // Qt reports a move with no causing button but with the left one held, and a release with
        // the left button as cause and none held. The selector has to see the same pattern to
        // follow a drag.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, {});
        QApplication::sendEvent(view, &event);
    }

    // The release completes the selection, so the area spans the two points: from (10, 20) to
    // (210, 170) is 200 by 150.
    void drag(QPointF from, QPointF to)
    {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, to);
        send(QEvent::MouseButtonRelease, to);
    }

    // A closed window can still exist as an object, so only visible ones count.
    QList<VeskWindow*> windowsTitled(const QString& title)
    {
        QList<VeskWindow*> found;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* vesk = qobject_cast<VeskWindow*>(window);
            if (vesk && vesk->windowTitle() == title && vesk->isVisible()) found.append(vesk);
        }
        return found;
    }

    // Platform holds the same objects, so a test can change the window list or the grab callback
    // after SetUp and the controller works with the change.
    std::shared_ptr<test::FakeWindowList> windows = std::make_shared<test::FakeWindowList>();
    std::shared_ptr<WindowGrabber> grabber = std::make_shared<WindowGrabber>();
    std::unique_ptr<CaptureController> controller;
    QList<std::chrono::milliseconds> sleeps;
    QStringList frozenStatusAtSleep;
    int libraryShown = 0;
};

// Each entry of busy switches one kind of activity on or off: the open picker, the unified
// capture, a recording about to start and scrolling. While one is on, run() must neither open a
// selector nor start a frozen task, and must say nothing about it.
TEST_F(CaptureControllerTest, RefusesSilentlyWhileAnotherCapturePathIsBusy)
{
    const QString status = model->status();
    // A press while a screenshot runs is taken after it (below).
    const std::function<void(bool)> busy[] = {
        [&](bool on) {
            if (on) controller->showWindows({}, {});
            else controller->picker->close();
        },
        [&](bool on) {
            UnifiedCaptureController::shared().setPhase(on ? UnifiedCaptureController::Phase::selecting
                                                           : UnifiedCaptureController::Phase::idle);
        },
        [&](bool on) { Recorder::shared().starting = on; },
        [&](bool on) { model->setScrolling(on); },
    };
    for (std::size_t i = 0; i < std::size(busy); ++i) {
        busy[i](true);
        for (CaptureMode mode : {CaptureMode::area, CaptureMode::display, CaptureMode::frozenArea}) {
            controller->run(mode);
            // Lets anything that run() might have queued come forward before the checks, so a late
            // start would be noticed too.
            QCoreApplication::processEvents();
            EXPECT_FALSE(controller->selector) << i;
            EXPECT_FALSE(controller->frozenTask) << i;
        }
        busy[i](false);
    }
    // No wait was ever asked for, so the refusals came before a capture's first step.
    EXPECT_TRUE(sleeps.isEmpty());
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(libraryShown, 0);
    EXPECT_TRUE(ownWindow.isVisible());
}

// The checks follow run() directly without waiting, so the refusal has to happen inside the call.
// Each of the two modes brings the library forward once, which makes two.
TEST_F(CaptureControllerTest, MissingScreenAccessSaysWhatToDoForEveryModeIncludingFrozen)
{
    access->granted = false;
    for (CaptureMode mode : {CaptureMode::area, CaptureMode::frozenArea}) {
        controller->run(mode);
        EXPECT_FALSE(controller->capturing);
        EXPECT_FALSE(controller->frozenTask);
    }
    EXPECT_FALSE(model->screenAccess());
    EXPECT_EQ(model->status(), ScreenAccess::deniedSentence());
    EXPECT_EQ(libraryShown, 2);
}

TEST_F(CaptureControllerTest, AnAreaIsCapturedFromItsDisplayAfterOwnWindowsLeaveAndItBecomesTheLastRegion)
{
    model->setCaptureDelay(3);
    bool hiddenWhileGrabbing = false;
    // The selector's still is grabbed before the area itself, so this runs more than once and
    // keeps the answer of the last grab, the one that ends up in the library. grabs.last() below
    // is used for the same reason.
    grabber->onGrab = [&] { hiddenWhileGrabbing = !ownWindow.isVisible(); };
    controller->run(CaptureMode::area);
    ASSERT_TRUE(selectorShown());
    EXPECT_FALSE(ownWindow.isVisible());
    drag(QPointF(10, 20), QPointF(210, 170));
    ASSERT_TRUE(ended());

    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Screenshot"));
    EXPECT_EQ(model->lastRegion, QRectF(10, 20, 200, 150));
    EXPECT_EQ(grabber->grabs.last(), display().nativeRectOf(QRectF(10, 20, 200, 150)));
    // The 220 ms wait comes first, as in a display capture without a delay, and the user's three
    // seconds follow it.
    EXPECT_EQ(sleeps, (QList<std::chrono::milliseconds>{220ms, 3000ms}));
    EXPECT_TRUE(hiddenWhileGrabbing);
    EXPECT_TRUE(ownWindow.isVisible());
    EXPECT_FALSE(controller->selector);
    EXPECT_EQ(libraryShown, 0);
}

TEST_F(CaptureControllerTest, ACancelledSelectionIsSilentAndKeepsTheLastRegion)
{
    model->lastRegion = QRectF(1, 2, 30, 40);
    const QString status = model->status();
    for (CaptureMode mode : {CaptureMode::area, CaptureMode::text}) {
        controller->run(mode);
        ASSERT_TRUE(selectorShown());
        // Finishing with no rectangle is how a selection is cancelled. It must end the capture
        // like any other, with the windows back, but without a message, an item or a new last
        // region.
        controller->selector->finish(std::nullopt);
        ASSERT_TRUE(ended());
    }
    EXPECT_EQ(model->lastRegion, QRectF(1, 2, 30, 40));
    EXPECT_EQ(model->status(), status);
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_TRUE(ownWindow.isVisible());
    EXPECT_EQ(libraryShown, 0);
}

// The two failing cases differ only in their sentence: one has no last area, the other has one
// that starts 50 points beyond the right edge. Both stop before anything is grabbed, and neither
// brings the library forward.
TEST_F(CaptureControllerTest, RepeatAreaNeedsALastAreaThatIsStillOnADisplay)
{
    const QRectF screen = display().frame;
    struct Case {
        std::optional<QRectF> last;
        QString status;
    };
    const Case cases[] = {
        {std::nullopt, QStringLiteral("Capture an area first to repeat it.")},
        {QRectF(screen.right() + 50, 10, 100, 100),
         QStringLiteral("The last area is no longer on a display. Capture an area first to repeat it.")},
    };
    for (const Case& c : cases) {
        model->lastRegion = c.last;
        controller->run(CaptureMode::repeatArea);
        ASSERT_TRUE(ended());
        EXPECT_EQ(model->status(), c.status);
    }
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_TRUE(grabber->grabs.isEmpty());
    EXPECT_EQ(libraryShown, 0);
    EXPECT_TRUE(ownWindow.isVisible());

    // A repeat over the current layout grabs the same area again, cut to its display.
    model->lastRegion = QRectF(screen.right() - 50, 10, 100, 40);
    controller->run(CaptureMode::repeatArea);
    ASSERT_TRUE(ended());
    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Screenshot"));
    // The area is 100 wide but begins 50 before the right edge, so half of it is cut off and 50 by
    // 40 remains.
    EXPECT_EQ(grabber->grabs.last(), display().nativeRectOf(QRectF(screen.right() - 50, 10, 50, 40)));
}

TEST_F(CaptureControllerTest, ADisplayCaptureTakesTheWholeDisplayAtItsPixelSize)
{
    controller->run(CaptureMode::display);
    ASSERT_TRUE(ended());
    ASSERT_EQ(model->items().size(), 1);
    // Comparing the whole list also shows that a display capture takes a single grab, with no
    // still for a selector.
    EXPECT_EQ(grabber->grabs, QList<QRect>{display().nativeRect});
    EXPECT_EQ(sleeps, QList<std::chrono::milliseconds>{220ms});
}

// A capture ends once its still is taken: every capture asked for while the ones before are still being saved
// is taken, whatever its mode, and all of them reach the library. The screen is read off the main thread.
TEST_F(CaptureControllerTest, CapturesAskedForWhileTheOnesBeforeAreSavedAreTakenAndAllAreKept)
{
    // Keeps the first save from completing until release(), so the later captures are certain to
    // run while one is still being saved.
    test::HeldCommits commits(model->store());
    // Written by the grab callback, which is expected to run on another thread, and read here,
    // hence atomic.
    std::atomic<bool> grabbedOnMainThread = false;
    grabber->onGrab = [&] { grabbedOnMainThread = grabbedOnMainThread || QThread::currentThread() == qApp->thread(); };
    windows->list = {window(300, QRect(10, 10, 400, 300))};
    // Unlike ended(), this does not wait for the model to finish saving; with the commits held
    // that wait would run into its time limit.
    const auto taken = [&] { return waitFor([&] { return !controller->capturing && !controller->frozenTask; }); };

    controller->run(CaptureMode::display);
    ASSERT_TRUE(waitFor([&] { return commits.holding(); })) << "the display capture is being saved";
    ASSERT_TRUE(taken());
    EXPECT_TRUE(ownWindow.isVisible());

    controller->run(CaptureMode::area);
    ASSERT_TRUE(selectorShown());
    drag(QPointF(10, 20), QPointF(210, 170));
    ASSERT_TRUE(taken());

    controller->run(CaptureMode::window);
    ASSERT_TRUE(waitFor([&] { return controller->picker && controller->picker->isVisible(); }));
    controller->picker->findChild<WindowPicker*>()->rows().first()->click();
    ASSERT_TRUE(taken());

    controller->run(CaptureMode::frozenArea);
    ASSERT_TRUE(selectorShown());
    drag(QPointF(20, 30), QPointF(120, 90));
    ASSERT_TRUE(taken());
    EXPECT_TRUE(model->items().isEmpty()) << "the first save is still held";
    EXPECT_TRUE(ownWindow.isVisible());

    commits.release();
    ASSERT_TRUE(ended());
    QStringList titles;
    // The model lists the newest item first, so prepending restores the order in which the
    // captures were made.
    for (const CaptureItem& item : model->items()) titles.prepend(item.title);
    EXPECT_EQ(titles, (QStringList{"Screenshot", "Screenshot", "Notes", "Frozen screenshot"})) << qPrintable(model->status());
    // Counted from the newest, the items are frozen, window, area and display. Index 2 is
    // therefore the area, 200 wide, and index 1 the window grab, whose width is its id.
    EXPECT_EQ(model->items().at(2).width, 200);
    EXPECT_EQ(model->items().at(1).width, 300);
    EXPECT_EQ(libraryShown, 0);
    EXPECT_FALSE(grabbedOnMainThread);
}

// Every press is a capture: one made while a still is being taken is taken once that one has ended, in order;
// one made while the user chooses an area on screen is not.
TEST_F(CaptureControllerTest, PressesWhileAStillIsTakenFollowItButNotWhileAnAreaIsChosen)
{
    QList<CaptureMode> pressed = {CaptureMode::area, CaptureMode::display};
    controller->sleep = [&](std::chrono::milliseconds duration, CancellableTask*) -> QCoro::Task<> {
        sleeps.append(duration);
        // std::exchange empties the list as it is read, so the presses are made during the first
        // wait only. Otherwise each queued capture would press again in its own wait and the queue
        // would never run dry.
        for (CaptureMode mode : std::exchange(pressed, {})) controller->run(mode);
        co_return;
    };
    controller->run(CaptureMode::display);
    ASSERT_TRUE(selectorShown()) << "the area pressed during the display capture follows it";
    EXPECT_EQ(grabber->grabs.size(), 2) << "the display and the area selector's still";
    // The earlier display press is still waiting behind the area, so refusing this one leaves
    // three captures in all and not four.
    controller->run(CaptureMode::display);  // refused while the area is chosen
    drag(QPointF(10, 20), QPointF(210, 170));
    ASSERT_TRUE(waitFor([&] { return model->items().size() == 3 && !controller->capturing && !model->saving(); }));
    // Gives a wrongly queued fourth capture the chance to start before capturing is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->capturing) << "nothing more was pressed";
    // One grab for the first display, one for the selector's still, one for the area and one for
    // the display that waited behind it.
    EXPECT_EQ(grabber->grabs.size(), 4);
    QStringList titles;
    for (const CaptureItem& item : model->items()) titles.prepend(item.title);
    EXPECT_EQ(titles, (QStringList{"Screenshot", "Screenshot", "Screenshot"}));
    EXPECT_EQ(model->items().at(1).width, 200) << "the area came before the last display capture";
}

// A quit takes every still pressed, those waiting their turn too, and drops what would ask the user to choose.
TEST_F(CaptureControllerTest, FinishingForAQuitTakesEveryStillPressedAndCancelsTheAreaBeingChosen)
{
    // The two modes that need no answer from the user, display and repeatArea, must survive the
    // quit, while area and window are dropped. With the display capture already running that makes
    // three items, and the repeated area is the one 200 wide.
    QList<CaptureMode> pressed = {CaptureMode::display, CaptureMode::area, CaptureMode::repeatArea, CaptureMode::window};
    model->lastRegion = QRectF(10, 20, 200, 150);
    controller->sleep = [&](std::chrono::milliseconds duration, CancellableTask*) -> QCoro::Task<> {
        sleeps.append(duration);
        for (CaptureMode mode : std::exchange(pressed, {})) controller->run(mode);
        co_return;
    };
    controller->run(CaptureMode::display);
    ASSERT_TRUE(controller->takingStills());
    // Returns only when the queue has been worked off. Saving may go on after that, which is why
    // ended() is still awaited before the items are read.
    test::awaitTask(controller->finishStills());
    EXPECT_FALSE(controller->takingStills());
    EXPECT_FALSE(controller->selector) << "the area pressed was dropped";
    EXPECT_FALSE(controller->picker) << "so was the window";
    ASSERT_TRUE(ended());
    QList<int> widths;
    for (const CaptureItem& item : model->items()) widths.prepend(item.width);
    const int whole = display().nativeRect.width();
    EXPECT_EQ(widths, (QList<int>{whole, whole, 200}));
    // Finishing does not shut the controller for good, so a quit that is called off leaves it
    // usable.
    controller->run(CaptureMode::area);
    EXPECT_TRUE(controller->takingStills()) << "once finished, a press is taken again";
    ASSERT_TRUE(selectorShown());

    // An area being chosen is cancelled, and nothing is taken.
    const qsizetype grabbed = grabber->grabs.size();
    test::awaitTask(controller->finishStills());
    EXPECT_FALSE(controller->takingStills());
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->items().size(), 3);
    EXPECT_EQ(grabber->grabs.size(), grabbed);
    EXPECT_TRUE(ownWindow.isVisible());
}

// A quit lets in the input sent before it: an area let go of is taken, and a text capture's text copied, before
// the quit goes on; an area still being dragged is cancelled.
TEST_F(CaptureControllerTest, AQuitTakesAnAreaLetGoOfBeforeItAndCancelsOneStillDragged)
{
    recognizer->content.lines = {QStringLiteral("Read before the quit")};
    struct Case {
        CaptureMode mode;
        bool released;
    };
    for (const Case c : {Case{CaptureMode::area, true}, Case{CaptureMode::text, true}, Case{CaptureMode::area, false}}) {
        SCOPED_TRACE(c.mode == CaptureMode::text ? "text" : c.released ? "area let go of" : "area held");
        // Clears the text left by an earlier round, so the comparison below can only match a copy
        // made in this one.
        clipboard->storedText.reset();
        const qsizetype before = model->items().size();
        controller->run(c.mode);
        ASSERT_TRUE(selectorShown());
        send(QEvent::MouseButtonPress, QPointF(10, 20));
        send(QEvent::MouseMove, QPointF(210, 170));
        // The release reaches the selector only while the quit lets the input in.
        controller->inputHandled = [&]() -> QCoro::Task<> {
            if (c.released) send(QEvent::MouseButtonRelease, QPointF(210, 170));
            co_return;
        };
        test::awaitTask(controller->finishStills());
        EXPECT_FALSE(controller->takingStills());
        EXPECT_FALSE(controller->selector);
        // Checked before ended() waits for anything, so the text must be on the clipboard by the
        // time finishStills() is done; a program that quits right afterwards would lose it
        // otherwise.
        if (c.mode == CaptureMode::text) {
            EXPECT_EQ(clipboard->storedText, QStringLiteral("Read before the quit"));
        }
        ASSERT_TRUE(ended());
        EXPECT_EQ(model->items().size() - before, c.released ? 1 : 0);
        if (c.released) {
            EXPECT_EQ(model->items().first().width, 200);
        }
        EXPECT_TRUE(ownWindow.isVisible());
    }
}

// The stored value is limited to ten seconds before it is waited for, while the 220 ms wait stays
// as it is. Without the limit the own windows would stay hidden for decades.
TEST_F(CaptureControllerTest, AHugeStoredDelayWaitsTheLongestOfferedDelayAndBringsTheWindowsBack)
{
    model->setCaptureDelay(std::numeric_limits<int>::max()); // what "captureDelay": 1e300 reads as
    controller->run(CaptureMode::display);
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->items().size(), 1);
    EXPECT_EQ(sleeps, (QList<std::chrono::milliseconds>{220ms, 10s}));
    EXPECT_TRUE(ownWindow.isVisible());
}

TEST_F(CaptureControllerTest, TextCapturesCopyAndShowTheTextOrSayThereWasNone)
{
    // The tags must arrive on the clipboard and in the window as typed characters, which fails if
    // the text is treated as rich text anywhere on the way.
    recognizer->content.lines = {QStringLiteral("Hello <b>there</b>")};
    controller->run(CaptureMode::text);
    ASSERT_TRUE(selectorShown());
    drag(QPointF(0, 0), QPointF(100, 50));
    ASSERT_TRUE(ended());
    // The status is waited for separately, because the recognition can finish after the still is
    // taken and saved.
    ASSERT_TRUE(waitFor([&] { return model->status() == QStringLiteral("Recognized text copied to clipboard."); }));
    EXPECT_EQ(clipboard->storedText, QStringLiteral("Hello <b>there</b>"));
    const QList<VeskWindow*> shown = windowsTitled(QStringLiteral("Recognized text"));
    ASSERT_EQ(shown.size(), 1);
    auto* view = qobject_cast<RecognizedTextView*>(shown.first()->centralWidget());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->text(), QStringLiteral("Hello <b>there</b>"));

    // Replaces what the capture itself copied, so the button has to do the copying for the next
    // check to pass.
    clipboard->storedText = QStringLiteral("something else");
    view->copyButton()->click();
    EXPECT_EQ(clipboard->storedText, QStringLiteral("Hello <b>there</b>"));
    EXPECT_TRUE(shown.first()->isVisible());

    // The text area is also the last area: a repeat takes it as an ordinary screenshot.
    EXPECT_EQ(model->lastRegion, QRectF(0, 0, 100, 50));
    recognizer->content.lines.clear();
    controller->run(CaptureMode::text);
    ASSERT_TRUE(selectorShown());
    drag(QPointF(0, 0), QPointF(100, 50));
    ASSERT_TRUE(ended());
    ASSERT_TRUE(waitFor([&] { return model->status() == QStringLiteral("No text or QR code found in that area."); }));
    // Still the one window from the first capture: without text no new one opens. The picture is
    // kept all the same, so there are two items.
    EXPECT_EQ(windowsTitled(QStringLiteral("Recognized text")).size(), 1);
    ASSERT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Text capture"));
    EXPECT_EQ(model->items().last().title, QStringLiteral("Text capture"));
}

// Escape closes the recognized text, from its text and from its button alike, as Ctrl+W does.
TEST_F(CaptureControllerTest, EscapeClosesTheRecognizedText)
{
    for (const bool onButton : {false, true}) {
        controller->showText(QStringLiteral("Line one\nLine two"));
        const QList<VeskWindow*> shown = windowsTitled(QStringLiteral("Recognized text"));
        ASSERT_EQ(shown.size(), 1);
        VeskWindow* window = shown.first();
        // Key presses go to the focused widget, and focus takes effect only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* view = qobject_cast<RecognizedTextView*>(window->centralWidget());
        // The two pointer types have no common type of their own, so one is cast to QWidget and
        // the other follows by conversion.
        QWidget* target = onButton ? static_cast<QWidget*>(view->copyButton()) : view->findChild<QPlainTextEdit*>();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << (onButton ? "from the button" : "from the text");
        // Closing only hides the window, so it is deleted here and the next round finds exactly
        // one again.
        delete window;
    }
}

TEST_F(CaptureControllerTest, AFailedGrabShowsItsSentenceAndBringsTheLibraryForward)
{
    // Set beforehand so the test can see that a failed capture clears it.
    model->setIsBusy(true);
    // The exception has to travel from the grab back to the controller, which turns its message
    // into the status and still brings the own windows back.
    grabber->onGrab = [] { throw PlatformError(QStringLiteral("Could not read the screen.")); };
    controller->run(CaptureMode::display);
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->status(), QStringLiteral("Could not read the screen."));
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(libraryShown, 1);
    EXPECT_TRUE(ownWindow.isVisible());
    EXPECT_TRUE(model->items().isEmpty());
}

TEST_F(CaptureControllerTest, SelectionStillsLeaveOutEveryVeskWindowAndTheyComeBackForTheSelection)
{
    // Recording and scrolling select an area while their panels show.
    QWidget panel(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    panel.show();
    QList<bool> shownAtGrab;
    // Records every grab and not just the last, since several displays may each need a still and
    // no Vesk window may be in any of them.
    grabber->onGrab = [&] { shownAtGrab.append(panel.isVisible() || ownWindow.isVisible()); };
    // Starts with a value, so that an empty result can only mean the cancelled selection has
    // returned.
    std::optional<QRectF> chosen = QRectF(1, 1, 1, 1);
    // A coroutine lambda reaches its captures through the lambda object, so it is kept in a
    // variable that lives as long as the task. Calling a temporary lambda would leave the
    // coroutine with a dangling reference after its first suspension.
    auto run = [&]() -> QCoro::Task<> { chosen = co_await controller->selectRegion(QStringLiteral("Drag")); };
    QCoro::Task<> waiting = run();
    ASSERT_TRUE(selectorShown());
    // Without this an empty list would let the next check pass although nothing had been grabbed.
    EXPECT_FALSE(shownAtGrab.isEmpty());
    EXPECT_FALSE(shownAtGrab.contains(true));
    EXPECT_EQ(sleeps, (QList<std::chrono::milliseconds>{220ms}));
    EXPECT_TRUE(panel.isVisible());
    EXPECT_TRUE(ownWindow.isVisible());
    controller->selector->finish(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return !chosen; }));
}

TEST_F(CaptureControllerTest, FinishingAnOlderSelectorLeavesTheNewerOneInTheField)
{
    std::optional<QRectF> first = QRectF(1, 1, 1, 1);
    auto run = [&]() -> QCoro::Task<> { first = co_await controller->selectRegion(QStringLiteral("one")); };
    QCoro::Task<> waiting = run();
    ASSERT_TRUE(selectorShown());
    // A QPointer becomes null when its object is deleted, so the later check also proves that
    // opening the second selector did not destroy the first.
    QPointer<RegionSelector> older = controller->selector;
    auto second = controller->selectRegion(QStringLiteral("two"));
    ASSERT_TRUE(waitFor([&] { return controller->selector != older; }));
    QPointer<RegionSelector> newer = controller->selector;
    ASSERT_TRUE(older && newer && older != newer);
    older->finish(std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !first; }));
    // The older selection ends after the newer one has taken over the field. Its cleanup may clear
    // the field only when it still points to its own selector, or the newer one could no longer be
    // reached.
    EXPECT_EQ(controller->selector, newer);
    newer->finish(std::nullopt);
    EXPECT_FALSE(controller->selector);

    bool cancelledFirst = false;
    auto cancelled = [&]() -> QCoro::Task<> {
        // The second argument of selectRegion is asked whether the selection was cancelled
        // meanwhile. When it says yes, the result is empty and no selector stays behind.
        const std::function<bool()> always = [] { return true; };
        cancelledFirst = !(co_await controller->selectRegion(QStringLiteral("x"), always));
    };
    QCoro::Task<> done = cancelled();
    EXPECT_TRUE(waitFor([&] { return cancelledFirst; }));
    EXPECT_FALSE(controller->selector);
}

// A delay of 3 is used as it is and 15 becomes 10, both in the wait and in the announced number,
// so the user is told the time that really passes.
TEST_F(CaptureControllerTest, TheFrozenDelayIsAnnouncedAndLimitedToTenSeconds)
{
    for (int delay : {3, 15}) {
        sleeps.clear();
        frozenStatusAtSleep.clear();
        model->setCaptureDelay(delay);
        controller->run(CaptureMode::frozenArea);
        ASSERT_TRUE(selectorShown());
        EXPECT_TRUE(model->frozenCaptureActive());
        EXPECT_EQ(model->frozenCaptureStatus(), QStringLiteral("Screen frozen. Select an area or press Esc."));
        controller->selector->finish(std::nullopt);
        ASSERT_TRUE(waitFor([&] { return !controller->frozenTask; }));
        const int shown = std::min(delay, 10);
        // The order is the reverse of an ordinary area capture: the countdown comes first and the
        // 220 ms wait after it, because the delay has to end before the screen is frozen and the
        // user selects on the stills.
        EXPECT_EQ(sleeps, (QList<std::chrono::milliseconds>{std::chrono::seconds(shown), 220ms}));
        EXPECT_EQ(frozenStatusAtSleep, (QStringList{QStringLiteral("Freezing in %1 seconds…").arg(shown),
                                                    QStringLiteral("Freezing your displays…")}));
    }
}

TEST_F(CaptureControllerTest, AFrozenSelectionIsCutFromTheStillsAndRepeatsOnTheLiveScreen)
{
    model->lastRegion = QRectF(5, 5, 5, 5);
    controller->run(CaptureMode::frozenArea);
    ASSERT_TRUE(selectorShown());
    // During a frozen selection the own windows stay hidden, whereas selectRegion() brings them
    // back once its stills are taken.
    EXPECT_FALSE(ownWindow.isVisible());
    drag(QPointF(20, 30), QPointF(120, 90));
    ASSERT_TRUE(waitFor([&] { return !controller->frozenTask && !model->saving(); }));
    EXPECT_FALSE(controller->capturing);
    EXPECT_FALSE(model->frozenCaptureActive());
    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Frozen screenshot"));
    EXPECT_EQ(model->lastRegion, QRectF(20, 30, 100, 60));
    EXPECT_TRUE(ownWindow.isVisible());

    // Drops the grabs made for the stills, so the comparison below sees only the repeat. It must
    // read the live screen once, at the area chosen on the stills.
    grabber->grabs.clear();
    controller->run(CaptureMode::repeatArea);
    ASSERT_TRUE(ended());
    EXPECT_EQ(grabber->grabs, QList<QRect>{display().nativeRectOf(QRectF(20, 30, 100, 60))});
}

TEST_F(CaptureControllerTest, CancellingAFrozenCaptureEndsItWithItsSentenceAndKeepsTheLastRegion)
{
    model->lastRegion = QRectF(5, 5, 5, 5);
    // Esc on the stills, the shell's cancel without waiting, and the quit that waits.
    const std::function<void()> cancels[] = {
        [&] { controller->selector->finish(std::nullopt); },
        [&] { controller->frozenTask->cancel(); },
        [&] {
            // The task is kept and polled through isReady() because the event loop must run for
            // the cancelled capture to wind up. Once the task is ready, frozenTask must already be
            // empty, as the caller may go on to quit.
            QCoro::Task<> quit = controller->cancelFrozenCaptureAndWait();
            ASSERT_TRUE(waitFor([&] { return quit.isReady(); })) << model->status().toStdString();
            EXPECT_FALSE(controller->frozenTask);
        },
    };
    for (const auto& cancel : cancels) {
        // Clears the sentence of the round before, so each way of cancelling has to set it anew.
        model->setStatus(QString());
        controller->run(CaptureMode::frozenArea);
        ASSERT_TRUE(selectorShown());
        cancel();
        ASSERT_TRUE(waitFor([&] { return !controller->frozenTask; }));
        EXPECT_EQ(model->status(), QStringLiteral("Frozen capture cancelled."));
        EXPECT_FALSE(controller->selector);
        EXPECT_FALSE(controller->capturing);
        EXPECT_TRUE(ownWindow.isVisible());
    }
    EXPECT_EQ(model->lastRegion, QRectF(5, 5, 5, 5));
    EXPECT_TRUE(model->items().isEmpty());
    // A cancel is the user's own wish and leaves the library where it is; a failure, as in the
    // next test, brings it forward.
    EXPECT_EQ(libraryShown, 0);
}

TEST_F(CaptureControllerTest, AFreezeFailureIsShownAndBringsTheLibraryForward)
{
    // The failure strikes before there is any still, so no selector appears, and the task must
    // still end by itself and show the windows again.
    displays->failure = QStringLiteral("Could not list the displays.");
    controller->run(CaptureMode::frozenArea);
    ASSERT_TRUE(waitFor([&] { return !controller->frozenTask; }));
    EXPECT_EQ(model->status(), QStringLiteral("Could not list the displays."));
    EXPECT_EQ(libraryShown, 1);
    EXPECT_TRUE(ownWindow.isVisible());
}

// The limits are exclusive: 100 by 300 and 300 by 60 are refused, and 101 by 61 is just large
// enough. The first four windows are large enough and each fails for one other reason, while a
// dialog counts as an ordinary window.
TEST_F(CaptureControllerTest, ThePickerOffersOrdinaryWindowsOfOtherProgramsAboveTheMinimumSize)
{
    ScreenDisplay twice = display();
    // Sizes are compared in points, so at scale 2 a window of 202 by 122 pixels measures 101 by 61
    // and passes, and one of 200 by 300 measures 100 by 150 and is too narrow.
    twice.scale = 2;
    ScreenWindow own = window(1, QRect(0, 0, 400, 300));
    own.own = true;
    ScreenWindow dock = window(2, QRect(0, 0, 400, 300));
    dock.kind = WindowKind::dock;
    ScreenWindow menu = window(3, QRect(0, 0, 400, 300));
    menu.overrideRedirect = true;
    ScreenWindow hidden = window(4, QRect(0, 0, 400, 300));
    hidden.onScreen = false;
    ScreenWindow dialog = window(9, QRect(0, 0, 400, 300));
    dialog.kind = WindowKind::dialog;
    const QList<ScreenWindow> listed = {own, dock, menu, hidden, window(5, QRect(0, 0, 100, 300)),
                                        window(6, QRect(0, 0, 300, 60)), window(7, QRect(0, 0, 101, 61)), dialog};
    QList<quint32> ids;
    for (const ScreenWindow& w : WindowPicker::offered(listed, {display()})) ids << w.id;
    EXPECT_EQ(ids, (QList<quint32>{7, 9}));
    // At two pixels per point the same sizes are half as large.
    ids.clear();
    for (const ScreenWindow& w : WindowPicker::offered({window(7, QRect(0, 0, 202, 122)), window(8, QRect(0, 0, 200, 300))},
                                                       {twice}))
        ids << w.id;
    EXPECT_EQ(ids, QList<quint32>{7});

    EXPECT_EQ(WindowPicker::rowTitle(window(1, {}, QString())), QStringLiteral("Untitled window"));
    ScreenWindow nameless = window(1, {});
    nameless.applicationName.clear();
    EXPECT_EQ(WindowPicker::rowApplication(nameless), QStringLiteral("Application"));
}

TEST_F(CaptureControllerTest, PickingAWindowCapturesItUnderItsTitleWithTheWindowBackdrop)
{
    windows->list = {window(300, QRect(10, 10, 400, 300), QStringLiteral("Notes")),
                     window(200, QRect(10, 10, 400, 300), QString())};
    model->setCaptureDelay(2);
    for (int row : {0, 1}) {
        controller->run(CaptureMode::window);
        ASSERT_TRUE(waitFor([&] { return controller->picker && controller->picker->isVisible(); }));
        // The open picker does not count as capturing, yet it blocks other modes, so the refusal
        // just below must rest on the picker and not on this flag.
        EXPECT_FALSE(controller->capturing);
        controller->run(CaptureMode::area);  // refused while the picker shows
        EXPECT_FALSE(controller->selector);
        auto* picker = controller->picker->findChild<WindowPicker*>();
        ASSERT_TRUE(picker);
        ASSERT_EQ(picker->rows().size(), 2);
        picker->rows().at(row)->click();
        // Checked right after the click without waiting, so the picker hides within the click
        // itself and before the capture's delay.
        EXPECT_FALSE(controller->picker->isVisible());
        ASSERT_TRUE(ended());
    }
    ASSERT_EQ(model->items().size(), 2);
    // Newest first.
    EXPECT_EQ(model->items().at(0).title, QStringLiteral("Window capture"));
    EXPECT_EQ(model->items().at(1).title, QStringLiteral("Notes"));
    // Each pick waits for the user's two seconds only. The 220 ms wait of the other modes is
    // missing, as the window is grabbed by its id and not read off the screen.
    EXPECT_EQ(sleeps, (QList<std::chrono::milliseconds>{2000ms, 2000ms}));
    EXPECT_TRUE(ownWindow.isVisible());
}

TEST_F(CaptureControllerTest, APickWhileARecordingStartsOrTheWindowGoneCapturesNothing)
{
    windows->list = {window(300, QRect(10, 10, 400, 300))};
    controller->run(CaptureMode::window);
    ASSERT_TRUE(waitFor([&] { return controller->picker != nullptr; }));
    // The recording begins after the picker opened, so the test made in run() is already past. The
    // pick has to ask again; it closes the picker and takes nothing.
    Recorder::shared().starting = true;
    controller->picker->findChild<WindowPicker*>()->rows().first()->click();
    EXPECT_FALSE(controller->picker->isVisible());
    EXPECT_FALSE(controller->capturing);
    // Must be reset before the next run(), which would otherwise be refused without opening a
    // picker.
    Recorder::shared().starting = false;

    // Escape is the picker's Cancel.
    controller->run(CaptureMode::window);
    ASSERT_TRUE(waitFor([&] { return controller->picker && controller->picker->isVisible(); }));
    auto* picker = controller->picker->findChild<WindowPicker*>();
    picker->cancelButton()->click();
    EXPECT_FALSE(controller->picker->isVisible());
    EXPECT_FALSE(controller->capturing);
    EXPECT_TRUE(model->items().isEmpty());
    // Covers both halves of the test: neither the refused pick nor the cancelled picker got as far
    // as a wait.
    EXPECT_TRUE(sleeps.isEmpty());
}

} // namespace
} // namespace vesk
