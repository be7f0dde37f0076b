// Scrolling capture of another application's window on a private Xvfb: the window list, automatic steps
// through XTest, the target watch, a whole automatic capture compared with the page it scrolled, and a
// capture made in the real vesk from its shortcut.
#include "capture/FrozenDisplayLayout.h"
#include "capture/scrolling/ScreenScrollingSource.h"
#include "capture/scrolling/ScrollingSession.h"
#include "capture/scrolling/ScrollingWindow.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/input/XTestScrollPoster.h"
#include "support/AwaitTask.h"
#include "support/ChildProcess.h"
#include "support/HelperProcess.h"
#include "support/ScrollingDocument.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "support/XvfbScreenTest.h"

#include <QCoreApplication>
#include <QProcess>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::HelperProcess;
using vesk::test::XvfbSession;

namespace {

// What the scroll fixture reports when it is on screen.
struct ScrolledWindow {
    qint32 pid = 0;
    QRect viewport;
    QRect frame;
};

// The ready line must split into exactly ten fields: a leading word, the pid, then x, y, width and
// height of the viewport and the same four of the frame. Any other count, such as the empty text
// of a fixture that never reported, gives nullopt. The leading word itself is not checked, and a
// field that is no number reads as 0.
std::optional<ScrolledWindow> scrolledWindow(HelperProcess& fixture)
{
    const QStringList parts = fixture.waitForReady().split(QLatin1Char(' '));
    if (parts.size() != 10) return std::nullopt;
    const auto number = [&](int index) { return parts[index].toInt(); };
    return ScrolledWindow{number(1), QRect(number(2), number(3), number(4), number(5)),
                          QRect(number(6), number(7), number(8), number(9))};
}

// One question and one answer over the fixture's pipes: "offset 180" gives 180. An answer without
// a number also gives 0, the same as an unscrolled page, so callers that expect movement ask
// repeatedly.
int scrollOffset(HelperProcess& fixture)
{
    fixture.send(QStringLiteral("offset"));
    return fixture.waitFor(QStringLiteral("offset")).section(QLatin1Char(' '), 1).toInt();
}

void awaitPrepared(ScrollingFrameSource& source)
{
    // The coroutine takes the source as a parameter because captures would live in the lambda
    // object, not in the coroutine's frame. It returns a value once prepare() is through; an
    // exception from prepare() passes on through the task.
    const auto prepared = [](ScrollingFrameSource& preparing) -> QCoro::Task<bool> {
        co_await preparing.prepare();
        co_return true;
    };
    awaitTask(prepared(source));
}

// Runs the event loop until the condition holds or the time is up.
template<typename Condition>
bool within(int milliseconds, Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without
    // processing any events. The limit is checked only between passes, so a slow condition can run
    // past it.
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Compared with the error's sentence as a whole, so a change of wording in the capture code must
// be made here too.
const QString targetLost = QStringLiteral(
    "The selected window moved, closed, or is covered. Restore it and retry, or choose Done to save the content "
    "already joined.");

// A region as the all-in-one capture hands it over: an area on the one display of the X server.
UnifiedCaptureTarget areaOnTheScreen(const QRectF& region)
{
    return UnifiedCaptureTarget::area(FrozenDisplayLayout::current().first(), region);
}

class ScrollingCaptureOnX : public test::XvfbScreenTest {
protected:
    ScrollingCaptureOnX() : XvfbScreenTest(QStringLiteral("1280x800x24")) {}

    void SetUp() override
    {
        XvfbScreenTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // next line would use a screen that may not have been set up.
        if (HasFatalFailure()) return;
        // The poster is set for the whole process and is built on this test's X connection, hence
        // the reset in TearDown.
        Platform::setScrollPoster(std::make_shared<XTestScrollPoster>(screen->connection));
    }
    void TearDown() override
    {
        // Taken out before the base class tears down the screen whose connection the poster was
        // given.
        Platform::setScrollPoster(nullptr);
        XvfbScreenTest::TearDown();
    }
};

} // namespace

TEST_F(ScrollingCaptureOnX, StepsScrollTheWindowUnderTheRegionAndAMovedWindowStopsFrames)
{
    HelperProcess fixture(x, QStringLiteral("scroll_fixture"));
    const std::optional<ScrolledWindow> scrolled = scrolledWindow(fixture);
    ASSERT_TRUE(scrolled) << fixture.seen();

    const QList<ScrollingWindow> windows = ScrollingWindow::visible();
    // The entry points into `windows`, which therefore has to stay alive and unchanged: the entry
    // is compared again after the window has moved.
    const auto entry = std::find_if(windows.begin(), windows.end(),
                                    [&](const ScrollingWindow& window) { return window.pid == scrolled->pid; });
    ASSERT_NE(entry, windows.end());
    EXPECT_EQ(entry->frame, QRectF(scrolled->frame));
    EXPECT_EQ(entry->layer, 0);

    // The region is exactly the fixture's viewport, so each frame must have the viewport's size.
    ScreenScrollingSource source(ScrollAxis::vertical, areaOnTheScreen(QRectF(scrolled->viewport)));
    awaitPrepared(source);
    ASSERT_TRUE(source.canAdvance());
    EXPECT_EQ(awaitTask(source.nextFrame()).size(), scrolled->viewport.size());

    // Parks the pointer at a known place, to show that after a step it is there again.
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("30")}));
    source.advance();
    // With --shell xdotool prints one NAME=value line for each value; the section keeps the first
    // two, X and Y.
    EXPECT_EQ(x.run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")})
                  .value_or(QString())
                  .section(QLatin1Char('\n'), 0, 1),
              QStringLiteral("X=40\nY=30"));
    // 156 points a step: three notches of 60 pixels.
    int offset = 0;
    // The fixture takes the wheel events in its own time, so it is asked up to 50 times, until the
    // first answer other than 0. Three notches of 60 make the 180 expected below.
    for (int i = 0; i < 50 && offset == 0; ++i) offset = scrollOffset(fixture);
    EXPECT_EQ(offset, 180);
    EXPECT_EQ(awaitTask(source.nextFrame()).size(), scrolled->viewport.size());

    // A held mouse button (a drag in progress) is left alone: nothing is posted.
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousedown"), QStringLiteral("1")}));
    source.advance();
    // Nothing can be waited for when no change is expected; the pause gives a step posted by
    // mistake the time to reach the fixture.
    QThread::msleep(300);
    EXPECT_EQ(scrollOffset(fixture), 180);
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")}));

    const std::optional<QString> id = x.waitForWindow(QStringLiteral("Vesk scroll fixture"));
    ASSERT_TRUE(id);
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), *id, QStringLiteral("160"), QStringLiteral("140")}));
    // The move takes effect some time after xdotool returns. Until the list no longer holds an
    // entry equal to the first one, a new frame could still find the target where it was.
    ASSERT_TRUE(within(10000, [&] {
        const QList<ScrollingWindow> now = ScrollingWindow::visible();
        return std::none_of(now.begin(), now.end(), [&](const ScrollingWindow& window) { return window == *entry; });
    }));
    // Stays empty when nextFrame() does not throw, so a frame delivered after the move fails the
    // comparison below.
    QString failure;
    try {
        awaitTask(source.nextFrame());
    } catch (const VeskError& error) {
        failure = error.sentence();
    }
    EXPECT_EQ(failure, targetLost);
    source.cleanup();
    EXPECT_FALSE(source.canAdvance());
}

TEST_F(ScrollingCaptureOnX, FramesLeaveVeskOwnWindowsOutAndSeeThroughThemToTheTarget)
{
    HelperProcess fixture(x, QStringLiteral("scroll_fixture"));
    const std::optional<ScrolledWindow> scrolled = scrolledWindow(fixture);
    ASSERT_TRUE(scrolled) << fixture.seen();

    const QRect region(scrolled->viewport.topLeft() + QPoint(50, 50), QSize(400, 300));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("frame.png"));
    // The harness is a process of its own with windows of its own. It gets the region as x, y,
    // width and height and the path to save the frame to; the target it names must be the
    // fixture's pid, not its own.
    HelperProcess harness(x, QStringLiteral("scrolling_harness"),
                          {QString::number(region.x()), QString::number(region.y()), QString::number(region.width()),
                           QString::number(region.height()), path});
    EXPECT_EQ(harness.waitFor(QStringLiteral("OWN")), QStringLiteral("OWN 2")) << harness.seen();
    EXPECT_EQ(harness.waitFor(QStringLiteral("TARGET")), QStringLiteral("TARGET %1").arg(scrolled->pid)) << harness.seen();
    ASSERT_EQ(harness.waitFor(QStringLiteral("FRAME")), QStringLiteral("FRAME ") + path) << harness.seen();

    const QImage page = vesk::test::scrollingDocument({700, 3000}, 52);
    // The fixture has not been scrolled, so a region 50 pixels into the viewport shows the page
    // from (50, 50).
    EXPECT_TRUE(vesk::test::samePixels(QImage(path), page.copy(50, 50, 400, 300)));
}

TEST_F(ScrollingCaptureOnX, AnAutomaticCaptureToTheEndJoinsThePageItScrolled)
{
    HelperProcess fixture(x, QStringLiteral("scroll_fixture"));
    const std::optional<ScrolledWindow> scrolled = scrolledWindow(fixture);
    ASSERT_TRUE(scrolled) << fixture.seen();

    ScrollingSession session(std::chrono::milliseconds(80));
    std::vector<ScrollAutomationStatus> automation;
    std::optional<ScrollingSession::Outcome> outcome;
    // The handlers write into the locals above by reference; the waits below run the event loop
    // and watch those locals.
    ScrollingSession::Handlers handlers;
    handlers.onStart = [&] { session.setAutomatic(true); };
    handlers.onAutomation = [&](ScrollAutomationStatus status) { automation.push_back(status); };
    handlers.onFinish = [&](ScrollingSession::Outcome ended) { outcome = ended; };
    // The page's part of the view: the view is a little wider than the 700-pixel page.
    const QRectF region(scrolled->viewport.topLeft(), QSizeF(std::min(scrolled->viewport.width(), 700),
                                                             scrolled->viewport.height()));
    ASSERT_TRUE(session.start(std::make_shared<ScreenScrollingSource>(ScrollAxis::vertical, areaOnTheScreen(region)),
                              ScrollAxis::vertical, handlers));

    // Only the latest status counts, and the empty check has to come first because back() needs an
    // element.
    const auto paused = [&] {
        return !automation.empty() && automation.back().kind == ScrollAutomationStatus::Kind::paused;
    };
    ASSERT_TRUE(within(90000, paused));
    // Automatic scrolling can pause for other reasons too, so the reason is compared as well.
    EXPECT_EQ(automation.back(), ScrollAutomationStatus::paused(ScrollAutomationStatus::Reason::endDetected));
    EXPECT_TRUE(session.finish(true));
    // The result comes through onFinish, not from finish() itself, so the event loop has to run
    // until it is there.
    ASSERT_TRUE(within(20000, [&] { return outcome.has_value(); }));
    ASSERT_EQ(outcome->kind, ScrollingSession::Outcome::Kind::saved) << outcome->error.toStdString();

    const QImage page = vesk::test::scrollingDocument({700, 3000}, 52);
    // The expected picture is the page's full 3000 rows, so a row lost, doubled or joined at the
    // wrong place shows up as a difference.
    EXPECT_TRUE(vesk::test::samePixels(outcome->image, page.copy(0, 0, int(region.width()), 3000)))
        << outcome->image.width() << "x" << outcome->image.height();
}

TEST(ScrollingCaptureInVesk, TheShortcutADragAndDoneAddACaptureTallerThanTheRegion)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    HelperProcess fixture(x, QStringLiteral("scroll_fixture"));
    const std::optional<ScrolledWindow> scrolled = scrolledWindow(fixture);
    ASSERT_TRUE(scrolled) << fixture.seen();

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto xdotool = [&](const QStringList& arguments) { return x.run(QStringLiteral("xdotool"), arguments).has_value(); };
    // Asks Vesk to end first and kills it only if it does not; the last wait collects the killed
    // process.
    const auto stopVesk = [&] {
        vesk.terminate();
        if (!vesk::test::ended(vesk)) {
            vesk.kill();
            vesk.waitForFinished();
        }
    };
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());

    // The shortcut works once vesk has grabbed it: press until the region selector shows.
    std::optional<QString> selector;
    for (int attempt = 0; attempt < 30 && !selector; ++attempt) {
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+super+6")}));
        selector = x.waitForWindow(QStringLiteral("^Capture area$"), std::chrono::milliseconds(1000));
    }
    ASSERT_TRUE(selector) << "the scrolling capture shortcut did not open the region selector";

    const QRect region(scrolled->viewport.topLeft() + QPoint(20, 20), QSize(400, 300));
    const auto at = [](QPoint point) { return QStringList{QString::number(point.x()), QString::number(point.y())}; };
    ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(region.topLeft())));
    ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(region.center())));
    // The drag ends at the corner plus the full size, not at bottomRight(), which Qt puts one
    // pixel short: from x = 100 and a width of 400 that would be 499, not 500.
    ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(region.topLeft() + QPoint(region.width(), region.height()))));
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));

    const std::optional<QString> panel = x.waitForWindow(QStringLiteral("Scrolling capture$"));
    ASSERT_TRUE(panel) << "the scrolling capture panel did not show";

    // Scrolled by hand, one wheel notch at a time, slower than the frames are taken.
    ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(region.center())));
    for (int notch = 0; notch < 6; ++notch) {
        ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("5")}));
        QThread::msleep(600);
    }
    int offset = 0;
    // The notches arrive one by one, so this polls for the whole distance, 6 × 60 = 360, and not
    // for the first movement.
    for (int i = 0; i < 50 && offset < 360; ++i) offset = scrollOffset(fixture);
    EXPECT_EQ(offset, 360);
    // Leaves time for a frame of the final position before the capture is ended.
    QThread::msleep(600);

    // Return in the panel is Done.
    ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *panel}));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));

    std::optional<CaptureItem> added;
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        const QList<CaptureItem> items = x.library();
        if (!items.isEmpty()) added = items.first();
        return added.has_value();
    })) << "no capture was added";
    EXPECT_EQ(added->title, QStringLiteral("Scrolling capture"));
    EXPECT_EQ(added->width, region.width());
    EXPECT_GT(added->height, region.height());
    // Each pixel scrolled adds one row to the first frame: 300 + 360 = 660, while the width stays
    // at 400.
    EXPECT_EQ(added->height, region.height() + 360);
    stopVesk();
}
