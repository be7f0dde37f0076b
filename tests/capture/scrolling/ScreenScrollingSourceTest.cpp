/*
 * Drives a ScreenScrollingSource against fake displays, windows, a grabber and a scroll poster, so
 * the tests need no real screen. The fixture installs the fakes in Platform and keeps shared
 * pointers to them, and a test changes the desktop through those pointers between calls. A source
 * is prepared first, then frames and steps alternate, and cleanup gives the region up. Failures
 * are compared as whole sentences, with an empty string standing for success. The last two tests
 * also paint moving content into the grabber, because the source judges a step by the frame that
 * follows it.
 */
#include "capture/scrolling/ScreenScrollingSource.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/ErrorSentence.h"
#include "support/FakeDisplayList.h"
#include "support/FakeScreen.h"
#include "support/FakeScrollPoster.h"
#include "support/ScrollingDocument.h"

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::FakeScrollPoster;

namespace {

// An area the all-in-one capture chose on the right display.
UnifiedCaptureTarget areaOnTheRight(const QRectF& rect)
{
    // The id and geometry repeat the right display from SetUp, so the area counts as unchanged
    // until a test alters the monitors. The rect is in desktop coordinates: x starts at 1920 on
    // this display, not at 0.
    return UnifiedCaptureTarget::area(FrozenDisplay(2, QRectF(1920, 0, 1920, 1080), 1), rect);
}

const QString lostTarget = QStringLiteral(
    "The selected window moved, closed, or is covered. Restore it and retry, or choose Done to save the content "
    "already joined.");

// Two 1920 × 1080 displays side by side, with one application window on the right one.
class ScreenScrollingSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        displays->setMonitors({{1, QStringLiteral("LEFT"), {0, 0, 1920, 1080}, true},
                               {2, QStringLiteral("RIGHT"), {1920, 0, 1920, 1080}, false}});
        // The window spans x 2020 to 3020 and y 50 to 950, so it holds the regions that the tests
        // place at (2120, 100).
        windows->list = {application};
        Platform::setDisplayList(displays);
        Platform::setWindowList(windows);
        Platform::setScreenGrabber(grabber);
        Platform::setScrollPoster(poster);
    }
    void TearDown() override
    {
        // Platform's setters outlive a single test, so the fakes are taken out again before the
        // next fixture installs its own.
        Platform::setDisplayList(nullptr);
        Platform::setWindowList(nullptr);
        Platform::setScreenGrabber(nullptr);
        Platform::setScrollPoster(nullptr);
    }

    // Prepares a source of the region; the sentence of its failure, empty when it succeeded.
    QString prepare(ScreenScrollingSource& source)
    {
        // The source is a parameter, not a capture: a coroutine's frame keeps its parameters,
        // while captures stay in the lambda object and would dangle if that went first.
        const auto prepared = [](ScreenScrollingSource& preparing) -> QCoro::Task<QString> {
            try {
                co_await preparing.prepare();
            } catch (const VeskError& error) {
                co_return error.sentence();
            }
            co_return QString();
        };
        return awaitTask(prepared(source));
    }

    // Empty when the frame arrives; the frame itself is dropped, and tests look at the grabber or
    // the poster instead.
    QString nextFrameFailure(ScreenScrollingSource& source)
    {
        return vesk::test::errorSentence([&] { awaitTask(source.nextFrame()); });
    }

    static ScreenWindow windowAt(quint32 id, qint64 pid, QRect frame)
    {
        ScreenWindow window;
        window.id = id;
        window.pid = pid;
        window.frameRect = frame;
        window.clientRect = frame;
        window.onScreen = true;
        return window;
    }

    // GoogleTest builds a new fixture for each test, so changes to these members never carry over
    // to another one.
    ScreenWindow application = windowAt(7, 4242, {2020, 50, 1000, 900});
    std::shared_ptr<test::FakeDisplayList> displays = std::make_shared<test::FakeDisplayList>();
    std::shared_ptr<test::FakeWindowList> windows = std::make_shared<test::FakeWindowList>();
    std::shared_ptr<test::FakeScreenGrabber> grabber = std::make_shared<test::FakeScreenGrabber>();
    std::shared_ptr<FakeScrollPoster> poster = std::make_shared<FakeScrollPoster>();
};

} // namespace

TEST_F(ScreenScrollingSourceTest, AChosenAreaOffItsDisplayOrOnAChangedDisplayIsRefused)
{
    const QString areaChanged = QStringLiteral("That area or display changed. Select the area again.");
    // From x 1800 to 2200, the area crosses the edge between the displays at 1920.
    ScreenScrollingSource across(ScrollAxis::vertical, areaOnTheRight(QRectF(1800, 100, 400, 500)));
    EXPECT_EQ(prepare(across), areaChanged);
    // A refused prepare leaves no region behind, so asking for a frame fails with a different
    // sentence.
    EXPECT_EQ(nextFrameFailure(across), QStringLiteral("Choose a scrolling area first."));

    displays->setMonitors({{1, QStringLiteral("LEFT"), {0, 0, 1920, 1080}, true},
                           {2, QStringLiteral("RIGHT"), {1920, 0, 2560, 1440}, false}});
    // This area would still fit on the larger display; it is refused because display 2 no longer
    // has the geometry recorded with the area.
    ScreenScrollingSource changed(ScrollAxis::vertical, areaOnTheRight(QRectF(2120, 100, 400, 500)));
    EXPECT_EQ(prepare(changed), areaChanged);
    EXPECT_TRUE(grabber->grabs.isEmpty());
}

TEST_F(ScreenScrollingSourceTest, GrabsTheRegionAndStepsTheWindowUnderIt)
{
    ScreenScrollingSource source(ScrollAxis::vertical, areaOnTheRight(QRectF(2120, 100, 400, 500)));
    ASSERT_EQ(prepare(source), QString());
    EXPECT_TRUE(source.canAdvance());
    EXPECT_EQ(source.region(), QRectF(2120, 100, 400, 500));
    EXPECT_EQ(nextFrameFailure(source), QString());
    EXPECT_EQ(grabber->grabs.back(), QRect(2120, 100, 400, 500));

    // 30% of 500 points is 150: three notches at the centre of the region.
    source.advance();
    ASSERT_EQ(poster->scrolls.size(), 1);
    // The centre is 2120 + 400 / 2 = 2320 and 100 + 500 / 2 = 350; 7 is the id of the application
    // window.
    EXPECT_EQ(poster->scrolls[0], (FakeScrollPoster::Scroll{{2320, 350}, 7, ScrollPoster::Direction::down, 3}));

    // From the first step on, a moved window stops frames, before or after the grab.
    windows->list = {windowAt(7, 4242, {2030, 50, 1000, 900})};
    // Shifted by 10, the window still holds the whole region, so it is the move itself that stops
    // the frame.
    EXPECT_EQ(nextFrameFailure(source), lostTarget);
    // The hook changes the list during the grab, putting a window over the region's top left
    // corner. The list is restored below, so the check before the grab passes and only the one
    // after it can fail.
    grabber->onGrab = [&] { windows->list = {application, windowAt(8, 5151, {2100, 90, 50, 50})}; };
    windows->list = {application};
    EXPECT_EQ(nextFrameFailure(source), lostTarget);

    source.cleanup();
    EXPECT_FALSE(source.canAdvance());
    EXPECT_EQ(source.region(), std::nullopt);
}

TEST_F(ScreenScrollingSourceTest, StepFailuresSayWhatToDo)
{
    ScreenScrollingSource source(ScrollAxis::horizontal, areaOnTheRight(QRectF(2120, 100, 300, 500)));
    ASSERT_EQ(prepare(source), QString());

    poster->canPost = false;
    // A step that fails throws but does not spoil the source: the same one goes on through the
    // other failures and finally steps.
    EXPECT_EQ(vesk::test::errorSentence([&] { source.advance(); }),
              QStringLiteral("Automatic scrolling needs the X server's XTest extension, which is not available. You can "
                             "also continue manually."));
    poster->canPost = true;
    poster->fails = true;
    EXPECT_EQ(vesk::test::errorSentence([&] { source.advance(); }),
              QStringLiteral("Could not start automatic scrolling. Continue manually."));
    poster->fails = false;
    // Another window over the region: no step is posted.
    windows->list = {application, windowAt(9, 5151, {2000, 400, 300, 300})};
    EXPECT_EQ(vesk::test::errorSentence([&] { source.advance(); }), lostTarget);
    EXPECT_TRUE(poster->scrolls.isEmpty());

    windows->list = {application};
    source.advance();
    // 30% of 300 points is 90, which comes to two notches, posted at x 2120 + 300 / 2 = 2270.
    EXPECT_EQ(poster->scrolls.back(), (FakeScrollPoster::Scroll{{2270, 350}, 7, ScrollPoster::Direction::right, 2}));
}

TEST_F(ScreenScrollingSourceTest, WithoutAWindowHoldingTheRegionOnlyManualCaptureRemains)
{
    windows->list = {application, windowAt(9, 5151, {2400, 500, 200, 200})}; // bottom to top: over a corner
    ScreenScrollingSource source(ScrollAxis::vertical, areaOnTheRight(QRectF(2120, 100, 400, 500)));
    ASSERT_EQ(prepare(source), QString());
    // The covering window takes the corner from (2400, 500) to (2520, 600). Preparing still
    // succeeds and frames still come; only stepping is refused.
    EXPECT_FALSE(source.canAdvance());
    EXPECT_EQ(nextFrameFailure(source), QString());
    EXPECT_EQ(vesk::test::errorSentence([&] { source.advance(); }), lostTarget);
}

TEST_F(ScreenScrollingSourceTest, AWindowThatCannotBeSeenIsLookedThrough)
{
    // Bottom to top: the application, then another program's window over a corner of the region; unseen, it
    // leaves the application to scroll.
    for (const double opacity : {0.0, 0.5}) {
        ScreenWindow cover = windowAt(9, 5151, {2400, 500, 200, 200});
        cover.opacity = opacity;
        windows->list = {application, cover};
        ScreenScrollingSource source(ScrollAxis::vertical, areaOnTheRight(QRectF(2120, 100, 400, 500)));
        ASSERT_EQ(prepare(source), QString());
        // Only full transparency lets a window be looked through; at half opacity it still blocks
        // stepping.
        EXPECT_EQ(source.canAdvance(), opacity == 0) << opacity;
        source.cleanup();
    }
}

TEST_F(ScreenScrollingSourceTest, AStepThatScrollsAcrossTheAxisIsUndoneAndAutomaticScrollingRefused)
{
    // A view of numbered lines that only scrolls vertically, as an xterm does: the wheel to the right does
    // nothing, and Shift with the wheel down moves it down.
    QStringList lines;
    for (int n = 1; n <= 100; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    const QImage page = vesk::test::textLines(400, lines);
    int down = 0;
    // The lambda reads the offset by reference at each grab, so assigning to it scrolls the view.
    grabber->picture = [&](const QRect& rect) { return page.copy(0, down, rect.width(), rect.height()); };

    ScreenScrollingSource source(ScrollAxis::horizontal, areaOnTheRight(QRectF(2120, 100, 400, 500)));
    ASSERT_EQ(prepare(source), QString());
    // This frame, taken before any step, is what later ones are compared with.
    ASSERT_EQ(nextFrameFailure(source), QString());
    source.advance();
    EXPECT_EQ(poster->scrolls.back().direction, ScrollPoster::Direction::right);
    // The picture did not move, so the plain wheel had no effect and the next step tries Shift
    // with the wheel.
    EXPECT_EQ(nextFrameFailure(source), QString());
    source.advance();
    const FakeScrollPoster::Scroll shifted = poster->scrolls.back();
    EXPECT_EQ(shifted.direction, ScrollPoster::Direction::shiftedRight);

    down = 100;
    EXPECT_EQ(nextFrameFailure(source),
              QStringLiteral("Automatic scrolling is unavailable for this view. You can still scroll manually."));
    // Every step is undone, the last first: a slow view may show a step's effect only after the next one.
    ASSERT_EQ(poster->scrolls.size(), 4);
    // Two steps and two undos make four: entry 2 reverses entry 1 at the same point, window and
    // notches, and entry 3 reverses entry 0.
    EXPECT_EQ(poster->scrolls[2],
              (FakeScrollPoster::Scroll{shifted.at, shifted.window, ScrollPoster::Direction::shiftedLeft, shifted.notches}));
    EXPECT_EQ(poster->scrolls[3].direction, ScrollPoster::Direction::left);
    // Undone once: frames go on for scrolling by hand.
    down = 0;
    EXPECT_EQ(nextFrameFailure(source), QString());
    EXPECT_EQ(poster->scrolls.size(), 4);
}

TEST_F(ScreenScrollingSourceTest, AStepThatScrollsAlongTheAxisIsKept)
{
    QStringList columns;
    for (int n = 1; n <= 100; ++n) columns.append(QStringLiteral("Column %1").arg(n));
    // Transposing turns the stacked lines into columns, so the content extends to the right.
    const QImage page = vesk::test::transposed(vesk::test::textLines(500, columns));
    int right = 0;
    grabber->picture = [&](const QRect& rect) { return page.copy(right, 0, rect.width(), rect.height()); };

    ScreenScrollingSource source(ScrollAxis::horizontal, areaOnTheRight(QRectF(2120, 100, 400, 500)));
    ASSERT_EQ(prepare(source), QString());
    ASSERT_EQ(nextFrameFailure(source), QString());
    source.advance();
    // The view moves 120 of the region's 400 pixels, leaving 280 shared with the frame before.
    right = 120;
    EXPECT_EQ(nextFrameFailure(source), QString());
    source.advance();
    right = 240;
    EXPECT_EQ(nextFrameFailure(source), QString());
    // Two steps and nothing more: no undo was posted, and since the plain wheel worked, Shift was
    // not tried.
    EXPECT_EQ(poster->scrolls.size(), 2);
    for (const FakeScrollPoster::Scroll& scroll : poster->scrolls) EXPECT_EQ(scroll.direction, ScrollPoster::Direction::right);
}
