/*
 * Drives a whole scrolling capture from start to saved item against fakes for the screen, the
 * scroll input and the frame source. A started session asks its fake source for the selection and
 * then for frames. The source can hold at each of these points, and the test releases it, so every
 * state can be checked before the next begins. Joined frames grow the capture's pixel size, and a
 * session that ends well adds an item to the model after `scrolling()` has turned false, so tests
 * wait for the two separately. The last two tests need no fixture: one checks where the panel is
 * placed, the other the button and menu that start the shared capture.
 */
#include "capture/scrolling/ScrollingCapture.h"

#include "capture/CaptureController.h"
#include "capture/scrolling/ScrollingCaptureButton.h"
#include "capture/scrolling/ScrollingControls.h"
#include "library/AppModel.h"
#include "platform/Platform.h"
#include "platform/ScreenAccess.h"
#include "platform/UserDefaults.h"
#include "recording/Recorder.h"
#include "support/Eventually.h"
#include "support/FakeDesktopAppearance.h"
#include "support/FakeRecognizer.h"
#include "support/FakeScreenAccess.h"
#include "support/FakeScrollPoster.h"
#include "support/FakeScrollingSources.h"
#include "support/ScrollingDocument.h"
#include "ui/PullDownButton.h"
#include "../QtPrinters.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::eventually;
using vesk::test::scrollingDocument;
using Reason = ScrollAutomationStatus::Reason;

namespace {

// Fed to the fake source as a frame failure and expected back word for word, as the panel's status
// when the capture pauses and as the model's status when it ends.
const QString windowMoved = QStringLiteral(
    "The selected window moved, closed, or is covered. Restore it and retry, or choose Done to save the content "
    "already joined.");

// Gives each test its own folder, defaults, model, controller and capture, so items and status
// start fresh. The platform fakes and the recorder are process-wide, so SetUp installs the fakes
// again for every test.
class ScrollingCaptureTest : public ::testing::Test {
protected:
    // The fakes go in before the model, controller and capture are built, so nothing constructed
    // here can pick up what an earlier test installed. The sources come last because they attach
    // to the finished capture.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::setScreenAccess(access);
        Platform::setScrollPoster(poster);
        Platform::setRecognizer(std::make_shared<test::FakeRecognizer>());
        // Static, so one appearance object serves every test of the fixture in this process.
        static const auto appearance = std::make_shared<test::FakeDesktopAppearance>();
        Platform::setDesktopAppearance(appearance);
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
        model = std::make_unique<AppModel>(folder.filePath(QStringLiteral("Library")), *defaults);
        model->onShowLibrary = [this] { ++libraryShown; };
        controller = std::make_unique<CaptureController>(*model);
        capture = std::make_unique<ScrollingCapture>(ScrollAxis::vertical, *model, *controller, std::chrono::milliseconds(1));
        sources = std::make_unique<test::FakeScrollingSources>(*capture);
    }

    // Runs even when an ASSERT has left the test body early. The session is brought to an end
    // first, while the capture and model still exist. The shared recorder's flag outlives the
    // fixture, so it is reset here in case a test stopped before clearing it.
    void TearDown() override
    {
        EXPECT_TRUE(sources->end());
        Recorder::shared().starting = false;
        Platform::setScrollPoster(nullptr);
    }

    // Null while no panel is up. The pointer belongs to one session, so fetch it again after each
    // start.
    ScrollingControls* controls() { return qobject_cast<ScrollingControls*>(capture->panel()); }

    // Starts a capture and lets it reach the point where frames are taken.
    void startActive(ScrollAxis axis = ScrollAxis::vertical, bool automatic = false)
    {
        // The first hold is the selection, and releasing it lets frames begin. The panel appears
        // only after the first frame, so waiting for it means one frame is already in. A failed
        // ASSERT here returns from this helper alone, which is why callers check the panel for
        // null.
        ASSERT_TRUE(capture->start(axis, automatic));
        ASSERT_TRUE(eventually([&] { return sources->source && sources->source->waiting; }));
        sources->source->release();
        ASSERT_TRUE(eventually([&] { return capture->active() && capture->panel(); }));
    }

    // Tells only that the session is over. The item may be added later, so a test that expects one
    // waits for it as well.
    bool ended() { return eventually([&] { return !model->scrolling(); }); }

    // Members are destroyed in reverse order: the sources go before the capture they are attached
    // to, then the controller and the model, and the folder holding their files goes last. Keep
    // that order when adding a member.
    QTemporaryDir folder;
    std::shared_ptr<test::FakeScreenAccess> access = std::make_shared<test::FakeScreenAccess>(true);
    std::shared_ptr<test::FakeScrollPoster> poster = std::make_shared<test::FakeScrollPoster>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<CaptureController> controller;
    std::unique_ptr<ScrollingCapture> capture;
    std::unique_ptr<test::FakeScrollingSources> sources;
    // Counts calls to the model's `onShowLibrary`: a failed capture is expected to make one, a
    // saved or cancelled one none.
    int libraryShown = 0;
};

} // namespace

// Takes one capture through automatic scrolling refused, running, paused by the user, paused by a
// failed frame, retried, joined by hand and finished. Each stage starts from the state the last
// one left, so the order of the blocks matters.
TEST_F(ScrollingCaptureTest, TheControlsFollowTheCaptureThroughItsStatesAndDoneSavesIt)
{
    EXPECT_EQ(capture->message(), QStringLiteral("Scroll slowly downward. Vesk joins the content as you go."));
    poster->canPost = false;
    ASSERT_TRUE(capture->start(ScrollAxis::vertical, true));
    EXPECT_TRUE(model->scrolling());
    EXPECT_EQ(capture->message(), QStringLiteral("Scroll slowly downward. Keep the selected content visible."));
    EXPECT_EQ(capture->panel(), nullptr);

    // The panel, the user's cue to scroll, shows once the first frame is in: not while it is being taken.
    ASSERT_TRUE(eventually([&] { return sources->source && sources->source->waiting; }));
    // Set while the source still waits at the selection, so the first frame is held too. Hold 1 is
    // the selection, hold 2 the first frame before it is taken, and hold 3 the second frame,
    // reached only once the first is in.
    sources->source->holdFrames = true;
    sources->source->release();
    ASSERT_TRUE(eventually([&] { return sources->source->waiting && sources->source->holds == 2; }));
    EXPECT_EQ(sources->source->frames, 0);
    EXPECT_TRUE(capture->active());
    EXPECT_EQ(capture->panel(), nullptr);
    sources->source->release();
    ASSERT_TRUE(eventually([&] { return sources->source->waiting && sources->source->holds == 3; }));
    ScrollingControls* view = controls();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Vesk · Scrolling capture"));
    // The same 480 × 196 that the placement test expects from `panelFrame`.
    EXPECT_EQ(view->geometry().size(), QSize(480, 196));
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Vertical scrolling"));
    EXPECT_EQ(view->symbolLabel()->property("vesk.symbol").toString(), QStringLiteral("rectangle.expand.vertical"));
    EXPECT_EQ(view->sizeLabel()->text(), QStringLiteral("400 × 600 px"));
    EXPECT_EQ(view->statusLabel()->accessibleName(), QStringLiteral("Scrolling capture status"));

    // Asked to scroll automatically without a way to post input: only the retry is offered.
    EXPECT_TRUE(capture->needsAccessibility());
    EXPECT_EQ(view->statusLabel()->text(),
              QStringLiteral("Automatic scrolling needs the X server's XTest extension. Continue scrolling manually."));
    EXPECT_FALSE(view->tryAutoScrollButton()->isHidden());
    EXPECT_TRUE(view->autoScrollButton()->isHidden());

    // Holding is switched off before the release, so frames flow freely from here. Otherwise the
    // waits below for a failure and for a join would stall at the next hold.
    sources->source->holdFrames = false;
    sources->source->release();

    poster->canPost = true;
    // The checks after this click and the next do not wait, so the handlers must change both the
    // automation state and the panel before the click returns.
    view->tryAutoScrollButton()->click();
    EXPECT_FALSE(capture->needsAccessibility());
    EXPECT_EQ(capture->automation(), ScrollAutomationStatus::running());
    EXPECT_FALSE(view->pauseButton()->isHidden());
    EXPECT_TRUE(view->tryAutoScrollButton()->isHidden());
    EXPECT_EQ(view->statusLabel()->text(),
              QStringLiteral("Scrolling and joining. Keep the selected window visible. Pause whenever you need."));
    view->pauseButton()->click();
    EXPECT_EQ(capture->automation(), ScrollAutomationStatus::paused(Reason::user));
    EXPECT_TRUE(view->pauseButton()->isHidden());
    EXPECT_EQ(view->autoScrollButton()->text(), QStringLiteral("Resume"));
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Automatic scrolling is paused. Scroll manually or resume."));

    // A failed frame pauses capture with its sentence until Retry.
    sources->source->frameFailures = {windowMoved};
    // The capture already has a frame, so a failure pauses it and keeps what was joined. When the
    // very first frame fails, the session ends instead.
    ASSERT_TRUE(eventually([&] { return capture->pauseReason().has_value(); }));
    EXPECT_EQ(view->statusLabel()->text(), windowMoved);
    EXPECT_FALSE(view->retryButton()->isHidden());
    EXPECT_TRUE(view->autoScrollButton()->isHidden());
    view->retryButton()->click();
    EXPECT_FALSE(capture->pauseReason().has_value());
    EXPECT_TRUE(view->retryButton()->isHidden());

    // Scrolled by hand: each new strip is joined.
    sources->source->scrollBy(300);
    // The first frame's 600 rows plus the 300 scrolled make 900; the width stays 400.
    ASSERT_TRUE(eventually([&] { return capture->pixelSize() == QSize(400, 900); }));
    ASSERT_TRUE(eventually([&] { return capture->message() == QStringLiteral("Scroll slowly downward, then choose Done."); }));

    view->doneButton()->click();
    // Finishing starts within the click, while the saving goes on later. The row is disabled at
    // once, so no second choice can be made in between.
    EXPECT_TRUE(capture->finishing());
    EXPECT_EQ(view->statusLabel()->text(), QStringLiteral("Finishing…"));
    EXPECT_FALSE(view->buttonRow()->isEnabled());
    ASSERT_TRUE(ended());
    EXPECT_EQ(capture->panel(), nullptr);
    EXPECT_FALSE(capture->active());
    EXPECT_FALSE(capture->finishing());
    ASSERT_TRUE(eventually([&] { return model->items().size() == 1; })) << "the capture is saved after the session ends";
    EXPECT_EQ(model->items().first().title, QStringLiteral("Scrolling capture"));
    EXPECT_EQ(model->items().first().height, 900);
    EXPECT_EQ(libraryShown, 0);
}

// Runs two sessions on one capture object: the first is cancelled and must save nothing, so the
// single item found at the end can only come from the second.
TEST_F(ScrollingCaptureTest, EscapeCancelsAndReturnFinishesWhileTheRowIsEnabled)
{
    startActive();
    ScrollingControls* view = controls();
    ASSERT_NE(view, nullptr);
    // The key goes to the application's focus widget, and there is one to receive it only once the
    // panel is the active window.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(eventually([&] { return capture->finishing(); }));
    EXPECT_EQ(capture->message(), QStringLiteral("Cancelling…"));
    EXPECT_FALSE(view->doneButton()->isEnabled());
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->status(), QStringLiteral("Scrolling capture cancelled."));
    EXPECT_TRUE(model->items().isEmpty());

    startActive(ScrollAxis::horizontal);
    view = controls();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), QStringLiteral("Horizontal scrolling"));
    EXPECT_EQ(view->symbolLabel()->property("vesk.symbol").toString(), QStringLiteral("arrow.left.and.right"));
    // Waits for the first frame's own size, so the scroll that follows counts as movement: 600 +
    // 150 = 750 wide, with the height still 400.
    ASSERT_TRUE(eventually([&] { return capture->pixelSize() == QSize(600, 400); }));
    QStringList messages;
    // The joined message can be replaced before a poll sees it, so every change is recorded. With
    // the panel as context, the connection ends when the panel is destroyed.
    QObject::connect(capture.get(), &ScrollingCapture::changed, view, [&] { messages.append(capture->message()); });
    sources->source->scrollBy(150);
    ASSERT_TRUE(eventually([&] { return capture->pixelSize() == QSize(750, 400); }));
    EXPECT_TRUE(messages.contains(QStringLiteral("Joined. Continue to the right, then choose Done."))) << messages.join('|').toStdString();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return capture->finishing(); }));
    EXPECT_EQ(capture->message(), QStringLiteral("Finishing…"));
    ASSERT_TRUE(ended());
    ASSERT_TRUE(eventually([&] { return model->items().size() == 1; })) << "the capture is saved after the session ends";
    EXPECT_EQ(model->items().first().title, QStringLiteral("Horizontal scrolling capture"));
    EXPECT_EQ(model->items().first().width, 750);
}

// The source is never released from the selection here, so `finish` itself has to get the session
// out of that wait, and the source must be cleaned up exactly once.
TEST_F(ScrollingCaptureTest, CancelDuringTheSelectionEndsQuietlyWithItsSentence)
{
    ASSERT_TRUE(capture->start(ScrollAxis::vertical, false));
    ASSERT_TRUE(eventually([&] { return sources->source && sources->source->waiting; }));
    capture->finish(true); // Done before frames began cancels
    EXPECT_EQ(capture->message(), QStringLiteral("Cancelling…"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->status(), QStringLiteral("Scrolling capture cancelled."));
    EXPECT_EQ(sources->source->cleanups, 1);
    EXPECT_TRUE(model->items().isEmpty());
    EXPECT_EQ(capture->panel(), nullptr);
    EXPECT_EQ(libraryShown, 0);
}

TEST_F(ScrollingCaptureTest, StartsAreRefusedWhileAnythingElseIsBusy)
{
    // Asks for the horizontal axis because the capture was built vertical: a refused start that
    // still changed something would show in `axis()`. The scrolling flag is compared with its
    // earlier value, not with false, since the last call is made while a capture runs.
    const auto refused = [&](const char* why) {
        const bool running = model->scrolling();
        EXPECT_FALSE(capture->start(ScrollAxis::horizontal, false)) << why;
        EXPECT_EQ(model->scrolling(), running) << why;
        EXPECT_EQ(capture->axis(), ScrollAxis::vertical) << why;
    };
    // Each obstacle is removed before the next is set, so every refusal has a single cause.
    Recorder::shared().starting = true;
    refused("recorder starting");
    Recorder::shared().starting = false;
    controller->capturing = true;
    refused("screenshot");
    controller->capturing = false;
    access->granted = false;
    refused("no screen access");
    EXPECT_EQ(model->status(), ScreenAccess::deniedSentence());
    access->granted = true;
    const FrozenDisplay display(1, QRectF(0, 0, 800, 600), 1);
    // A whole display is refused as a target, while an area of the same display is accepted below.
    // The null source shows that none of the refused starts got as far as making one.
    EXPECT_FALSE(capture->start(ScrollAxis::vertical, false, UnifiedCaptureTarget::display(display)));
    EXPECT_FALSE(model->scrolling());
    EXPECT_EQ(sources->source, nullptr);

    // A second start leaves the running capture alone.
    ASSERT_TRUE(capture->start(ScrollAxis::vertical, false, UnifiedCaptureTarget::area(display, QRectF(10, 10, 400, 600))));
    const auto running = sources->source;
    refused("capture running");
    EXPECT_EQ(sources->source, running);
    EXPECT_TRUE(model->scrolling());
}

TEST_F(ScrollingCaptureTest, AFailedCaptureReportsAndShowsTheLibrary)
{
    // Set beforehand so that the check after the end proves the session clears the flag, not
    // merely that it was never set.
    model->setIsBusy(true);
    ASSERT_TRUE(capture->start(ScrollAxis::vertical, false));
    ASSERT_TRUE(eventually([&] { return sources->source && sources->source->waiting; }));
    // Set while the selection is still held, so the first frame is the one that fails. With
    // nothing joined there is nothing to retry or save: the session ends, reports the sentence and
    // shows the library.
    sources->source->frameFailures = {windowMoved};
    sources->source->release();
    ASSERT_TRUE(ended());
    EXPECT_EQ(model->status(), windowMoved);
    EXPECT_FALSE(model->isBusy());
    EXPECT_EQ(libraryShown, 1);
    EXPECT_EQ(capture->panel(), nullptr);
}

TEST_F(ScrollingCaptureTest, TheSizeLimitSavesWhatWasJoined)
{
    QStringList messages;
    QObject::connect(capture.get(), &ScrollingCapture::changed, [&] {
        // Only messages sent while finishing are kept, so the first one is the reason the capture
        // gave for stopping.
        if (capture->finishing()) messages.append(capture->message());
    });
    ASSERT_TRUE(capture->start(ScrollAxis::vertical, false));
    ASSERT_TRUE(eventually([&] { return sources->source && sources->source->waiting; }));
    const QImage document = scrollingDocument({400, 3000}, 31);
    // The first frame is an ordinary one; the second, 32001 pixels wide, is there to exceed the
    // size limit. The saved height of 600 shows that only the first was kept.
    sources->source->queuedFrames = {document.copy(0, 0, 400, 600), QImage(32001, 1, QImage::Format_RGB32)};
    sources->source->release();
    ASSERT_TRUE(ended());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), QStringLiteral("Capture limit reached. Saving your screenshot…"));
    ASSERT_TRUE(eventually([&] { return model->items().size() == 1; })) << "the capture is saved after the session ends";
    EXPECT_EQ(model->items().first().title, QStringLiteral("Scrolling capture"));
    EXPECT_EQ(model->items().first().height, 600);
}

// Plays three scripted endings and compares the closing status. The model is shared by all three,
// so each round clears the status and counts items from where the last round stopped.
TEST_F(ScrollingCaptureTest, TheSavedCaptureSaysSoOnlyWhenItLacksItsEndOrIsOneScreen)
{
    const QImage document = scrollingDocument({400, 3000}, 37);
    const auto view = [&](int offset) { return document.copy(0, offset, 400, 600); };
    QImage background(400, 600, QImage::Format_RGB32);
    background.fill(Qt::white);
    const QString withoutEnd = QStringLiteral("The capture was saved without its end: the last content could not be "
                                              "joined. Scroll slowly and wait a moment before choosing Done.");
    const QString oneScreen = QStringLiteral("Only the first screen was saved: the content did not move, or it could "
                                             "not be joined. Leave fixed parts out of the selection and scroll slowly.");
    struct End {
        const char* name;
        QList<QImage> frames; // the last one is taken after Done
        QString sentence;
    };
    // In the first two cases the views at 0, 150 and 300 join to 600 + 150 + 150 = 900 rows. Blank
    // frames after that are taken as lying past the end, so the plain sentence is expected; noise
    // is content that could not be joined, so the warning is.
    const QList<End> ends{
        {"scrolled past the document's end", {view(0), view(150), view(300), view(300), background, background},
         QStringLiteral("Saved 400 × 900 capture.")},
        {"the last content not joined", {view(0), view(150), view(300), view(300), test::scrollingNoise({400, 600}, 3),
                                        test::scrollingNoise({400, 600}, 3)}, withoutEnd},
        {"nothing moved", {view(0), view(0), view(0)}, oneScreen},
    };
    for (const End& end : ends) {
        SCOPED_TRACE(end.name);
        model->setStatus(QString());
        const qsizetype saved = model->items().size();
        ASSERT_TRUE(capture->start(ScrollAxis::vertical, false));
        ASSERT_TRUE(eventually([&] { return sources->source && sources->source->waiting; }));
        test::FakeScrollingSource& source = *sources->source;
        source.holdFrames = true;
        source.queuedFrames = end.frames;
        source.release(); // the selection
        // Each frame is let through once the one before it has been matched and the next is asked for.
        for (int frame = 0; frame < end.frames.size(); ++frame) {
            // The selection was hold 1, so frame 0 waits at hold 2 and the last of six frames at
            // hold 7.
            ASSERT_TRUE(eventually([&] { return source.waiting && source.holds == frame + 2; }));
            // Done is chosen while the last frame is held. Released first, that frame would be
            // matched as an ordinary one and not as the frame taken after Done.
            if (frame == end.frames.size() - 1) capture->finish(true);
            source.release();
        }
        ASSERT_TRUE(ended());
        ASSERT_TRUE(eventually([&] { return model->items().size() == saved + 1; }));
        // The status is waited for separately because it may follow the item.
        EXPECT_TRUE(eventually([&] { return model->status() == end.sentence; })) << model->status().toStdString();
    }
}

// The panel is 480 × 196 and keeps 20 pixels from the edges, so on the 1920 × 1080 screen the
// bottom corners lie at y = 1080 − 20 − 196 = 864 and the right one at x = 1920 − 20 − 480 = 1420.
// Equal cover keeps bottom left, as the whole-screen case shows. The band from y = 800 covers both
// bottom corners, which leaves the top. A region on no screen falls back to the screen passed
// last.
TEST(ScrollingCapturePanel, GoesToTheCornerThatCoversLeastOfTheRegion)
{
    using PanelScreen = ScrollingCapture::PanelScreen;
    const PanelScreen wide{QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1080)};
    const PanelScreen right{QRectF(1920, 0, 1280, 800), QRectF(1920, 30, 1280, 770)};
    const QList<PanelScreen> screens{wide, right};
    const QPointF bottomLeft(20, 864), bottomRight(1420, 864), topLeft(20, 20);
    const struct {
        const char* name;
        std::optional<QRectF> region;
        QPointF corner;
    } cases[] = {
        {"no region", std::nullopt, bottomLeft},
        {"bottom left", QRectF(0, 600, 700, 480), bottomRight},
        {"whole screen", QRectF(0, 0, 1920, 1080), bottomLeft},
        {"bottom band", QRectF(0, 800, 1920, 280), topLeft},
        {"second screen", QRectF(2000, 100, 300, 300), QPointF(1920 + 20, 30 + 770 - 20 - 196)},
        {"off every screen", QRectF(-900, 0, 100, 100), bottomLeft},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(ScrollingCapture::panelFrame(row.region, screens, wide), QRectF(row.corner, QSizeF(480, 196)))
            << row.name;
    }
    // With no screens and no fallback, a height of 900 is assumed: 900 − 20 − 196 = 684.
    EXPECT_EQ(ScrollingCapture::panelFrame(std::nullopt, {}, std::nullopt), QRectF(20, 900 - 20 - 196, 480, 196));
}

// Uses the process-wide capture and model, since those are what the button starts. The fakes are
// therefore installed before `shared()` is first called here, and each session is ended before the
// test goes on.
TEST(ScrollingCaptureButtonTest, TheRowAndItsMenuStartTheSharedCaptureAsChosen)
{
    static const auto appearance = std::make_shared<test::FakeDesktopAppearance>();
    Platform::setDesktopAppearance(appearance);
    Platform::setScreenAccess(std::make_shared<test::FakeScreenAccess>(true));
    const auto poster = std::make_shared<test::FakeScrollPoster>();
    Platform::setScrollPoster(poster);
    ScrollingCapture& capture = ScrollingCapture::shared();
    test::FakeScrollingSources sources(capture);

    ScrollingCaptureButton button;
    EXPECT_EQ(button.mainButton()->text(), QStringLiteral("Scrolling capture"));
    EXPECT_EQ(button.mainButton()->toolTip(), QStringLiteral("Capture a vertically scrolling area"));
    EXPECT_EQ(button.options()->accessibleName(), QStringLiteral("Scrolling capture options"));
    QStringList titles;
    // Separators are listed too, so positions here match the indexes used below: 1 is horizontal,
    // 4 is automatic horizontal.
    for (QAction* item : button.options()->pullDownMenu()->actions()) titles.append(item->isSeparator() ? "—" : item->text());
    EXPECT_EQ(titles, (QStringList{"Vertical scrolling", "Horizontal scrolling", "—", "Automatic vertical scrolling",
                                   "Automatic horizontal scrolling"}));

    button.mainButton()->click();
    EXPECT_TRUE(AppModel::shared().scrolling());
    EXPECT_EQ(capture.axis(), ScrollAxis::vertical);
    // A start while one runs changes nothing.
    const auto first = sources.source;
    button.options()->pullDownMenu()->actions().at(1)->trigger();
    EXPECT_EQ(sources.source, first);
    EXPECT_EQ(capture.axis(), ScrollAxis::vertical);
    ASSERT_TRUE(sources.end());

    // Automatic horizontal scrolling switches on as soon as frames are taken.
    button.options()->pullDownMenu()->actions().at(4)->trigger();
    EXPECT_EQ(capture.axis(), ScrollAxis::horizontal);
    ASSERT_TRUE(eventually([&] { return sources.source->waiting; }));
    sources.source->release();
    // Waits only for the state to leave manual, so a wrong state shows up as a mismatch in the
    // next check and not as a timeout.
    ASSERT_TRUE(eventually([&] { return capture.automation() != ScrollAutomationStatus::manual(); }));
    EXPECT_EQ(capture.automation(), ScrollAutomationStatus::running());
    EXPECT_TRUE(sources.end());
    // Two entries for three menu or button starts: the one made during a running capture created
    // no source.
    EXPECT_EQ(sources.axes, (QList<ScrollAxis>{ScrollAxis::vertical, ScrollAxis::horizontal}));
    // The poster is process-wide, so it is removed for the tests that follow.
    Platform::setScrollPoster(nullptr);
}
