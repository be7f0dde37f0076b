/*
 * Drives an all-in-one capture from its toggle to a saved item, a hand-off, a failure or a cancel,
 * with the waits, the freeze and the final image replaced by coroutines of the fixture. A typical
 * run is started with toggle(), waits in the event loop until the overlay's selector has a model,
 * and is then ended through finish() or a second toggle(). The replacements write what they see
 * into fixture members, such as the length of each wait, the status and whether the card shows,
 * and the tests compare these afterwards. Runs must not overlap: toggle() during a run cancels it,
 * so tests wait for the end before they start the next.
 */
#include "capture/allinone/UnifiedCaptureController.h"

#include "capture/CaptureController.h"
#include "capture/CapturePlatformFixture.h"
#include "capture/SelectionPanel.h"
#include "capture/FrozenDisplayLayout.h"
#include "capture/allinone/UnifiedCaptureModel.h"
#include "capture/allinone/UnifiedCaptureProgress.h"
#include "capture/allinone/UnifiedCaptureSelector.h"
#include "support/AwaitTask.h"
#include "support/FakeScreen.h"
#include "support/HeldCommits.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Runs the controller on generated images, so no test depends on screen contents. The replaced
// steps still suspend, so cancelling between steps is exercised as well.
class UnifiedCaptureControllerTest : public test::CapturePlatformFixture {
protected:
    void SetUp() override
    {
        CapturePlatformFixture::SetUp();
        model->recognizeCapture = [](QImage) -> QCoro::Task<QString> { co_return QString(); };
        capture = std::make_unique<CaptureController>(*model);
        unified = std::make_unique<UnifiedCaptureController>(*model, *capture);
        // Everything is recorded before the suspension, so each entry tells how things stood when
        // that wait began. duringSleep also runs before it, which lets a test act at an exact
        // point of the run, picked by the duration.
        unified->sleep = [this](std::chrono::milliseconds duration, CancellableTask*) -> QCoro::Task<> {
            sleeps.append(duration);
            statusAtSleep.append(unified->status());
            progressAtSleep.append(cardShown());
            if (duringSleep) duringSleep(duration);
            co_await QCoro::sleepFor(0ms);  // a wait gives the event loop a turn
        };
        unified->prepare = [this](std::function<bool()>) -> QCoro::Task<UnifiedCaptureScene> {
            co_await QCoro::sleepFor(1ms);  // a real freeze suspends
            QList<FrozenSnapshot::Screen> screens;
            // The stills are built from the current layout at each display's pixel size. A scene
            // for displays outside that layout makes the run fail, as the last test here shows.
            for (const FrozenDisplay& display : FrozenDisplayLayout::current()) {
                QImage still(display.pixelWidth, display.pixelHeight, QImage::Format_RGB32);
                still.fill(Qt::gray);
                screens.append({display, still});
            }
            // Sampled at the end of the freeze, when the controller should already have hidden
            // what must not appear in the stills.
            ownVisibleWhilePreparing = ownWindow.isVisible();
            cardWhilePreparing = cardShown();
            co_return UnifiedCaptureScene{FrozenSnapshot(screens), {}};
        };
        unified->image = [](UnifiedCaptureRequest, std::function<bool()>) -> QCoro::Task<QImage> {
            QImage still(120, 80, QImage::Format_RGB32);
            still.fill(Qt::blue);
            co_return still;
        };
        // Stands for the receiver of a recording or scrolling capture. Its return value says
        // whether the receiver takes the request; the phase is sampled here because it must
        // already be idle at the moment of the hand-off.
        const auto handOff = [this](const UnifiedCaptureRequest& request, QList<QPointer<QWidget>> windows) {
            handedOff.append(request);
            handedWindows = windows;
            phaseAtHandOff = unified->phase();
            return accepts;
        };
        // Both kinds go into the same handedOff list, so a test tells them apart by the request's
        // kind.
        unified->record = handOff;
        unified->scroll = handOff;
    }

    void TearDown() override
    {
        // A failed ASSERT can leave a run suspended. It has to end here, because the lambdas it
        // calls write to members that are destroyed before unified is.
        if (unified && unified->task) test::awaitTask(unified->cancelAndWait());
    }

    // Runs the event loop until the condition holds, for 5 seconds at most, and returns whether it
    // did. The coroutines advance only while events are processed, so a plain check right after
    // toggle() would see an unfinished run.
    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }
    // Without a composing grab the card leaves the screen but stays, holding the keyboard, until the overlay has it.
    bool cardShown() const { return unified->progress() && unified->progress()->isVisible(); }
    bool selecting()
    {
        // The model is checked as well as the selector, since callers read options() from it
        // straight away.
        return waitFor([&] { return unified->selector && unified->selector->model(); });
    }
    // Waits for the run alone; saving may still be under way. ended() waits for both.
    bool taken() { return waitFor([&] { return !unified->task; }); }
    // The run has ended and what it took is saved.
    bool ended() { return waitFor([&] { return !unified->task && !model->saving(); }); }

    UnifiedCaptureTarget area() const
    {
        // Relative to the first display. The same rectangle is expected back in lastRegion after
        // an area screenshot.
        return UnifiedCaptureTarget::area(FrozenDisplayLayout::current().first(), QRectF(10, 20, 200, 100));
    }
    // Starts a run and confirms this request in its overlay.
    void confirm(UnifiedCaptureKind kind, const UnifiedCaptureTarget& target, int delay = 0)
    {
        // Needs an idle controller, or this toggle would cancel instead of start. A failed ASSERT
        // leaves only this helper, not the test that called it.
        unified->toggle();
        ASSERT_TRUE(selecting());
        // Starts from the options the overlay offers and replaces the delay alone, so the delay
        // set in the model does not decide the countdown.
        UnifiedCaptureOptions options = unified->selector->model()->options();
        options.delay = delay;
        unified->selector->finish(UnifiedCaptureRequest{kind, target, options});
        ASSERT_TRUE(ended());
    }

    // Must stay above unified: members are destroyed in reverse order, and unified was built on a
    // reference to this controller.
    std::unique_ptr<CaptureController> capture;
    std::unique_ptr<UnifiedCaptureController> unified;
    QList<std::chrono::milliseconds> sleeps;
    QStringList statusAtSleep;
    QList<bool> progressAtSleep;
    std::function<void(std::chrono::milliseconds)> duringSleep;
    // Starts as the opposite of what the tests expect, so a false value also proves that prepare
    // ran.
    bool ownVisibleWhilePreparing = true;
    bool cardWhilePreparing = false;
    QList<UnifiedCaptureRequest> handedOff;
    QList<QPointer<QWidget>> handedWindows;
    // Starts as a phase other than the expected idle, so the check fails if no hand-off took
    // place.
    UnifiedCaptureController::Phase phaseAtHandOff = UnifiedCaptureController::Phase::capturing;
    bool accepts = true;
};

} // namespace

TEST_F(UnifiedCaptureControllerTest, TheCaptureDelayIsClampedIntoTheRun)
{
    // Pairs of the stored setting and the delay the overlay must offer: 25 comes down to 10, -2
    // goes up to 0, and 3 stays.
    const std::pair<int, int> cases[] = {{25, 10}, {-2, 0}, {3, 3}};
    for (const auto& [setting, delay] : cases) {
        model->setCaptureDelay(setting);
        unified->toggle();
        ASSERT_TRUE(selecting());
        EXPECT_EQ(unified->selector->model()->options().delay, delay) << setting;
        // Cancels the open choice, so no countdown runs and the controller is free for the next
        // pair.
        unified->toggle();
        ASSERT_TRUE(ended());
        EXPECT_EQ(model->status(), QStringLiteral("All-in-one capture cancelled."));
    }
}

TEST_F(UnifiedCaptureControllerTest, ACountdownShowsEachSecondThenTheScreenshotIsAdded)
{
    confirm(UnifiedCaptureKind::screenshot, area(), 3);
    EXPECT_FALSE(ownVisibleWhilePreparing);
    EXPECT_FALSE(cardWhilePreparing) << "a grab of the screen as it shows would take the card in";
    // 220 ms and 120 ms pass before the freeze, one second for each step of the countdown, and 150
    // ms after it before the image is taken.
    EXPECT_EQ(sleeps, QList<std::chrono::milliseconds>({220ms, 120ms, 1000ms, 1000ms, 1000ms, 150ms}));
    // mid(2) skips the two waits before the freeze. The last text appears twice because the 150 ms
    // wait leaves the status at "1…".
    EXPECT_EQ(statusAtSleep.mid(2), QStringList({"Screenshot in 3…", "Screenshot in 2…", "Screenshot in 1…",
                                                 "Screenshot in 1…"}));
    // The card is gone while the displays are frozen, and shows the countdown.
    EXPECT_EQ(progressAtSleep, QList<bool>({true, false, true, true, true, false}));
    // New items go to the front, so first() is the latest capture here and after the third one
    // below.
    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Screenshot"));
    EXPECT_EQ(model->lastRegion, QRectF(10, 20, 200, 100));
    EXPECT_TRUE(ownWindow.isVisible());
    EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::idle);
    EXPECT_FALSE(unified->progress());

    // Without a delay no countdown shows.
    sleeps.clear();
    confirm(UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::display(FrozenDisplayLayout::current().first()));
    // The same waits as before without the three seconds between them.
    EXPECT_EQ(sleeps, QList<std::chrono::milliseconds>({220ms, 120ms, 150ms}));
    EXPECT_EQ(model->items().size(), 2);

    // A window without a title; display and window captures leave the last area as it was.
    model->lastRegion.reset();
    // lastRegion was emptied just before, so a window capture that wrote to it would show in the
    // check below.
    confirm(UnifiedCaptureKind::screenshot,
            UnifiedCaptureTarget::window({4, 40, QRectF(50, 50, 300, 200), QString(), QStringLiteral("Notes")}));
    ASSERT_EQ(model->items().size(), 3);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Window capture"));
    EXPECT_FALSE(model->lastRegion);
}

// Where the freeze leaves Vesk's windows out, the card stays through it and keeps the keyboard, with Escape,
// until the overlay is the window that gets the keys.
TEST_F(UnifiedCaptureControllerTest, TheCardKeepsTheKeyboardUntilTheOverlayHasIt)
{
    // A composing grabber makes the run skip the 120 ms wait for the card to leave the screen:
    // only 220 ms is recorded, and the card is still visible during the freeze.
    const auto grabber = std::make_shared<test::FakeScreenGrabber>();
    grabber->composed = true;
    Platform::setScreenGrabber(grabber);
    unified->toggle();
    ASSERT_TRUE(selecting());
    EXPECT_FALSE(ownVisibleWhilePreparing);
    EXPECT_TRUE(cardWhilePreparing);
    EXPECT_EQ(sleeps, QList<std::chrono::milliseconds>({220ms}));
    // The card goes a little after the overlay opens, hence the wait. The selector is checked next
    // to show that the card left on its own and not because the run ended.
    EXPECT_TRUE(waitFor([&] { return !unified->progress(); })) << "the card stayed over the overlay";
    EXPECT_TRUE(unified->selector);
    unified->toggle();
    EXPECT_TRUE(ended());
    // The grabber belongs to Platform, not to the fixture, so it would otherwise stay in place for
    // later tests.
    Platform::setScreenGrabber(nullptr);
}

// A run ends with its still: the shortcut pressed while that still is saved starts the next capture instead of
// cancelling one that has ended, and both captures are kept.
TEST_F(UnifiedCaptureControllerTest, TheShortcutWhileACaptureIsSavedStartsTheNextOne)
{
    // Keeps saves from completing until release(), which holds open the time between the end of a
    // run and the arrival of its item.
    test::HeldCommits commits(model->store());
    // Does the same as confirm() but waits with taken(). ended() also waits for saving, which
    // cannot finish while the commits are held.
    const auto choose = [&](UnifiedCaptureKind kind, const UnifiedCaptureTarget& target) {
        unified->toggle();
        ASSERT_TRUE(selecting());
        UnifiedCaptureOptions options = unified->selector->model()->options();
        options.delay = 0;
        unified->selector->finish(UnifiedCaptureRequest{kind, target, options});
        ASSERT_TRUE(taken());
    };
    // Emptied so that a cancel message from either run would be noticed below.
    model->setStatus(QString());

    choose(UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::display(FrozenDisplayLayout::current().first()));
    ASSERT_TRUE(waitFor([&] { return commits.holding(); })) << "the screenshot is being saved";
    EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::idle);
    EXPECT_TRUE(ownWindow.isVisible());
    choose(UnifiedCaptureKind::text, area());
    EXPECT_EQ(model->status(), QString()) << "nothing was cancelled";
    // Both runs are over, yet an item joins the list only once its save goes through.
    EXPECT_TRUE(model->items().isEmpty());

    commits.release();
    ASSERT_TRUE(ended());
    // The order of the captures survives the delayed saves: the later text capture is at 0 and the
    // screenshot at 1.
    ASSERT_EQ(model->items().size(), 2);
    EXPECT_EQ(model->items().at(1).title, QStringLiteral("Screenshot"));
    EXPECT_EQ(model->items().at(0).title, QStringLiteral("Text capture"));
    EXPECT_EQ(model->status(), QStringLiteral("No text or QR code found in that capture."));
}

TEST_F(UnifiedCaptureControllerTest, HandOffsTakeTheWindowsOrFailAndBringThemBack)
{
    // A receiver that refuses leaves the controller to clean up: it reports the conflict, clears
    // busy and shows the windows again.
    accepts = false;
    confirm(UnifiedCaptureKind::scrolling, area());
    ASSERT_EQ(handedOff.size(), 1);
    EXPECT_EQ(phaseAtHandOff, UnifiedCaptureController::Phase::idle);
    EXPECT_EQ(model->status(), QStringLiteral("Another capture is busy. Try all-in-one capture again."));
    EXPECT_FALSE(model->isBusy());
    EXPECT_TRUE(ownWindow.isVisible());

    accepts = true;
    confirm(UnifiedCaptureKind::recording, area());
    ASSERT_EQ(handedOff.size(), 2);
    EXPECT_EQ(handedOff[1].kind, UnifiedCaptureKind::recording);
    // The hidden windows go along with the request, since from here on the receiver is responsible
    // for them.
    EXPECT_EQ(handedWindows, QList<QPointer<QWidget>>{&ownWindow});
    // The receiver shows the windows again when it ends.
    EXPECT_FALSE(ownWindow.isVisible());
    EXPECT_TRUE(model->items().isEmpty());
}

TEST_F(UnifiedCaptureControllerTest, TextIsCopiedOrItsAbsenceSaid)
{
    // The recognizer has no lines yet. The image is kept as an item all the same, and the
    // clipboard stays untouched.
    confirm(UnifiedCaptureKind::text, area());
    ASSERT_EQ(model->items().size(), 1);
    EXPECT_EQ(model->items().first().title, QStringLiteral("Text capture"));
    EXPECT_EQ(model->status(), QStringLiteral("No text or QR code found in that capture."));
    EXPECT_FALSE(clipboard->storedText);

    recognizer->content.lines = {QStringLiteral("Hello all-in-one")};
    confirm(UnifiedCaptureKind::text, area());
    EXPECT_EQ(model->status(), QStringLiteral("Recognized text copied to clipboard."));
    EXPECT_EQ(clipboard->storedText, QStringLiteral("Hello all-in-one"));
    // Closes the result window, found by its title, so that it does not stay open for later tests.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->windowTitle() == QStringLiteral("Recognized text")) window->close();
    }
}

TEST_F(UnifiedCaptureControllerTest, CancellingAtAnyStepRestoresEverything)
{
    // While preparing: the second toggle cancels.
    unified->toggle();
    // No waiting is needed: toggle() runs up to its first suspension before it returns, so phase
    // and card are already set.
    EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::preparing);
    ASSERT_TRUE(unified->progress());
    EXPECT_EQ(unified->progress()->statusText(), QStringLiteral("Preparing capture…"));
    unified->toggle();
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->status(), QStringLiteral("All-in-one capture cancelled."));
    EXPECT_TRUE(ownWindow.isVisible());
    EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::idle);
    EXPECT_FALSE(unified->progress());

    // The progress card's Cancel; Escape once the card has left the screen for the freeze, read late by the card
    // or by the window that keeps the keyboard meanwhile; and leaving the overlay without a choice.
    const auto escapeOnceOffScreen = [&](const std::function<QWidget*()>& reader) {
        // reader is copied into both lambdas because the parameter refers to a temporary that is
        // gone when they run. The outer lambda only installs the hook; the key is sent later, from
        // within the wait.
        return [&, reader] {
            duringSleep = [&, reader](std::chrono::milliseconds duration) {
                // The 120 ms wait is the one that starts with the card off the screen, so it marks
                // the moment to press Escape.
                if (duration != 120ms) return;
                ASSERT_FALSE(cardShown());
                QTest::keyClick(reader(), Qt::Key_Escape);
            };
        };
    };
    // Each entry runs right after toggle() has returned, with the run suspended in its first wait
    // and the card showing.
    const std::function<void()> cancels[] = {
        [&] { unified->progress()->findChild<QPushButton*>()->click(); },
        escapeOnceOffScreen([&] { return unified->progress(); }),
        escapeOnceOffScreen([&]() -> QWidget* {
            // Looks the panel up when the key is sent, not when the table is built, because it
            // belongs to the run in progress. Type and title together tell it from other top-level
            // windows.
            for (auto* panel : QApplication::topLevelWidgets()) {
                if (qobject_cast<SelectionPanel*>(panel) && panel->windowTitle() == QStringLiteral("Vesk · Preparing capture")) return panel;
            }
            return nullptr;
        }),
        [&] {
            ASSERT_TRUE(selecting());
            // An empty optional means that the overlay was left without a choice.
            unified->selector->finish(std::optional<UnifiedCaptureRequest>());
        },
    };
    for (const auto& cancel : cancels) {
        model->setStatus(QString());
        // Removes the Escape hook of the previous entry, which would otherwise cancel this run
        // before its own way is tried.
        duringSleep = nullptr;
        unified->toggle();
        cancel();
        ASSERT_TRUE(ended());
        EXPECT_EQ(model->status(), QStringLiteral("All-in-one capture cancelled."));
        EXPECT_TRUE(ownWindow.isVisible());
    }
    duringSleep = nullptr;

    // The quit path waits for the clean-up.
    unified->toggle();
    ASSERT_TRUE(selecting());
    // Nothing is polled afterwards: once this task completes, the run must be gone and the windows
    // back.
    test::awaitTask(unified->cancelAndWait());
    EXPECT_FALSE(unified->task);
    EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::idle);
    EXPECT_TRUE(ownWindow.isVisible());
    EXPECT_TRUE(model->items().isEmpty());
}

// A quit lets in the Return sent before it, takes and saves the screenshot or text so confirmed, also through its
// countdown, and cancels a choice still open and a take or scrolling capture not yet handed on.
TEST_F(UnifiedCaptureControllerTest, AQuitKeepsTheStillsConfirmedBeforeIt)
{
    // Where the quit arrives: with the overlay still open, or in the first second of the
    // countdown.
    enum class Quit { whileChoosing, inCountdown };
    const struct {
        const char* name;
        // Heard by the overlay only once the quit asks for the input sent before it.
        std::optional<UnifiedCaptureKind> confirmed;
        int delay;
        Quit at;
        bool kept;
    } cases[] = {{"nothing confirmed", std::nullopt, 0, Quit::whileChoosing, false},
                 {"screenshot", UnifiedCaptureKind::screenshot, 0, Quit::whileChoosing, true},
                 {"text", UnifiedCaptureKind::text, 0, Quit::whileChoosing, true},
                 {"recording", UnifiedCaptureKind::recording, 0, Quit::whileChoosing, false},
                 {"screenshot counting down", UnifiedCaptureKind::screenshot, 2, Quit::inCountdown, true},
                 {"scrolling counting down", UnifiedCaptureKind::scrolling, 2, Quit::inCountdown, false}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        model->setStatus(QString());
        // Items add up over the rows, so each row is compared with its own starting count.
        const qsizetype before = model->items().size();
        std::optional<QCoro::Task<>> quit;
        const auto request = [&] {
            UnifiedCaptureOptions options = unified->selector->model()->options();
            options.delay = row.delay;
            return UnifiedCaptureRequest{*row.confirmed, area(), options};
        };
        // The quit awaits this before it decides. Finishing the selector here imitates a Return
        // that was sent earlier but not yet delivered.
        capture->inputHandled = [&]() -> QCoro::Task<> {
            if (row.confirmed) unified->selector->finish(request());
            co_return;
        };
        duringSleep = [&](std::chrono::milliseconds duration) {
            // A delay of 2 gives two waits of one second; the check on quit starts the quit in the
            // first and leaves the second alone.
            if (duration == 1s && !quit) quit.emplace(unified->cancelAndWait());
        };
        unified->toggle();
        ASSERT_TRUE(selecting());
        if (row.at == Quit::inCountdown) {
            unified->selector->finish(request());
            ASSERT_TRUE(waitFor([&] { return quit.has_value(); }));
            // The quit began inside the hook, so its task is moved out and awaited here to let the
            // rest of the countdown and the saving finish.
            test::awaitTask(std::move(*quit));
        } else {
            test::awaitTask(unified->cancelAndWait());
        }
        ASSERT_TRUE(ended());
        EXPECT_EQ(model->items().size(), before + (row.kept ? 1 : 0));
        if (!row.kept) {
            EXPECT_EQ(model->status(), QStringLiteral("All-in-one capture cancelled."));
        }
        // Holds for the recording and scrolling rows too: a quit must not start a capture that
        // would go on after it.
        EXPECT_TRUE(handedOff.isEmpty());
        EXPECT_TRUE(ownWindow.isVisible());
        EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::idle);
    }
}

TEST_F(UnifiedCaptureControllerTest, RefusesSilentlyWhileAnotherPathIsBusy)
{
    // Kept to show that the first two refusals leave the status as it was. The comparison comes
    // before the refusal for missing access, whose status is not checked.
    const QString status = model->status();
    capture->capturing = true;
    unified->toggle();
    capture->capturing = false;
    model->setScrolling(true);
    unified->toggle();
    model->setScrolling(false);
    EXPECT_EQ(model->status(), status);
    access->granted = false;
    unified->toggle();
    // Checks all three refusals at once, since none of them may have left a run behind.
    EXPECT_FALSE(unified->task);
    EXPECT_EQ(unified->phase(), UnifiedCaptureController::Phase::idle);
    EXPECT_TRUE(ownWindow.isVisible());
    access->granted = true;
    // A layout that changed since the freeze fails the run with the overlay's sentence.
    unified->prepare = [](std::function<bool()>) -> QCoro::Task<UnifiedCaptureScene> {
        // Display 99 is not in the current layout, so the scene no longer matches the screens when
        // the overlay is due to open.
        const FrozenDisplay elsewhere(99, QRectF(0, 0, 640, 480), 1);
        QImage still(640, 480, QImage::Format_RGB32);
        still.fill(Qt::gray);
        co_return UnifiedCaptureScene{FrozenSnapshot({{elsewhere, still}}), {}};
    };
    // Unlike the capturing and scrolling flags above, a busy model does not stop the run from
    // starting, and the failed run must leave the flag cleared.
    model->setIsBusy(true);
    unified->toggle();
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->status(), QStringLiteral("Your displays changed. Open all-in-one capture again."));
    EXPECT_FALSE(model->isBusy());
}

} // namespace vesk
