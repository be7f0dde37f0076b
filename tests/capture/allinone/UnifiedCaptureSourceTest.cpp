/*
 * Covers the way from a window list to a finished image: choosing which windows to offer, taking
 * the image of a target, and preparing the frozen scene for the overlay. The fixture puts fakes in
 * place of the platform's displays, windows, grabber and cursor, and the rectangles recorded by
 * the grabber show what was taken or that nothing was. Its settings and cancel flag are read by
 * the helper that takes images, so a test sets them before calling it. Coroutines are awaited to
 * their end, which lets their errors surface as ordinary exceptions.
 */
#include "capture/FrozenCaptureSource.h"
#include "capture/allinone/UnifiedCaptureSource.h"
#include "library/CancellationError.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/ErrorSentence.h"
#include "support/FakeDisplayList.h"
#include "support/FakeScreen.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace vesk;

namespace {

// Makes a window that passes every listing rule if it is large enough, so a test can spoil one
// property at a time. The process id is derived from the window id, which gives each window a
// process of its own.
ScreenWindow listedWindow(quint32 id, QRect frame, QString title = QStringLiteral("Window"))
{
    ScreenWindow window;
    window.id = id;
    window.title = std::move(title);
    window.pid = vesk::test::otherProcess + id;
    window.applicationName = QStringLiteral("Program %1").arg(id);
    window.frameRect = frame;
    window.clientRect = frame;
    window.onScreen = true;
    return window;
}

// Keeps the order of the list, because the order is part of what is tested.
QList<quint32> listedIds(const QList<UnifiedCaptureWindow>& windows)
{
    QList<quint32> ids;
    for (const UnifiedCaptureWindow& window : windows) ids.append(window.id);
    return ids;
}

class UnifiedCaptureSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two displays at scale 1 that touch at x = 300. Areas, displays and grabbed rectangles
        // can then be compared without conversion.
        displays->setMonitors({{1, QStringLiteral("DP-1"), QRect(0, 0, 300, 200), true},
                               {2, QStringLiteral("DP-2"), QRect(300, 0, 100, 100), false}});
        windows->list = {listedWindow(5, QRect(50, 50, 120, 80), QStringLiteral("Notes"))};
        Platform::setDisplayList(displays);
        Platform::setWindowList(windows);
        Platform::setScreenGrabber(grabber);
        Platform::setScreenCursor(cursor);
    }
    void TearDown() override
    {
        // The replacements are set through static functions and would otherwise carry over into
        // later tests.
        Platform::setDisplayList(nullptr);
        Platform::setWindowList(nullptr);
        Platform::setScreenGrabber(nullptr);
        Platform::setScreenCursor(nullptr);
    }

    // The predicate reads the flag each time it is asked, rather than a copy made when the request
    // was built.
    QImage image(UnifiedCaptureKind kind, const UnifiedCaptureTarget& target, int delay = 0)
    {
        UnifiedCaptureOptions options;
        options.delay = delay;
        const std::function<bool()> cancelled = [this] { return cancel; };
        return test::awaitTask(UnifiedCaptureSource::image({kind, target, options}, settings, QString(), cancelled));
    }
    QString imageSentence(const UnifiedCaptureTarget& target, int delay = 0)
    {
        return test::errorSentence([&] { image(UnifiedCaptureKind::screenshot, target, delay); });
    }

    // These two have to match the monitors set in SetUp in id, frame and scale; otherwise targets
    // built from them are refused as changed.
    const FrozenDisplay first{1, QRectF(0, 0, 300, 200), 1};
    const FrozenDisplay second{2, QRectF(300, 0, 100, 100), 1};
    std::shared_ptr<test::FakeDisplayList> displays = std::make_shared<test::FakeDisplayList>();
    std::shared_ptr<test::FakeWindowList> windows = std::make_shared<test::FakeWindowList>();
    std::shared_ptr<test::FakeScreenGrabber> grabber = std::make_shared<test::FakeScreenGrabber>();
    std::shared_ptr<test::FakeScreenCursor> cursor = std::make_shared<test::FakeScreenCursor>();
    CaptureSettings settings;
    bool cancel = false;
};

} // namespace

// Each of the windows 6 to 11 breaks one rule and has to be missing; the dialog shows that a kind
// other than the ordinary one can still be listed.
TEST(UnifiedCaptureWindows, ListsOrdinaryOtherWindowsFrontToBack)
{
    // 1920 × 1080 pixels at scale 2 make 960 × 540 points, so the native sizes below count half.
    const QList<ScreenDisplay> layout{{1, QStringLiteral("DP-1"), QRectF(0, 0, 960, 540), 2, QRect(0, 0, 1920, 1080)}};
    ScreenWindow own = listedWindow(6, QRect(0, 0, 400, 400));
    own.own = true;
    ScreenWindow thisProcess = listedWindow(7, QRect(0, 0, 400, 400));
    // Its own flag stays unset, so the process id alone has to rule this window out.
    thisProcess.pid = ::getpid();
    ScreenWindow unknownProcess = listedWindow(8, QRect(0, 0, 400, 400));
    // A window whose process is unknown is left out too.
    unknownProcess.pid.reset();
    ScreenWindow dock = listedWindow(9, QRect(0, 0, 400, 400));
    dock.kind = WindowKind::dock;
    ScreenWindow menu = listedWindow(10, QRect(0, 0, 400, 400));
    menu.overrideRedirect = true;
    ScreenWindow hidden = listedWindow(11, QRect(0, 0, 400, 400));
    hidden.onScreen = false;
    ScreenWindow dialog = listedWindow(12, QRect(0, 0, 400, 400));
    dialog.kind = WindowKind::dialog;
    // The input runs from back to front and the result from front to back, so 4 is expected first
    // and 1 last. The size limits are exclusive: exactly 100 points wide or 60 points tall is too
    // small, 101 × 61 is enough.
    const QList<ScreenWindow> stacked{
        listedWindow(1, QRect(0, 0, 202, 122)),    // 101 × 61 points: listed
        listedWindow(2, QRect(0, 0, 200, 400)),    // 100 points wide
        listedWindow(3, QRect(0, 0, 400, 120)),    // 60 points tall
        own, thisProcess, unknownProcess, dock, menu, hidden, dialog,
        listedWindow(4, QRect(100, 200, 600, 400)),  // front-most
    };
    const QList<UnifiedCaptureWindow> listed = UnifiedCaptureSource::windows(stacked, layout);
    EXPECT_EQ(listedIds(listed), (QList<quint32>{4, 12, 1}));
    // The native rectangle 100, 200, 600, 400 comes back halved, in points.
    EXPECT_EQ(listed[0], (UnifiedCaptureWindow{4, qint32(vesk::test::otherProcess + 4), QRectF(50, 100, 300, 200), QStringLiteral("Window"),
                                               QStringLiteral("Program 4")}));
}

TEST(UnifiedCaptureWindows, CutsTitlesToWholeCharacters)
{
    const QList<ScreenDisplay> layout{{1, QStringLiteral("DP-1"), QRectF(0, 0, 1920, 1080), 1, QRect(0, 0, 1920, 1080)}};
    const QString face = QString::fromUtf8("\xF0\x9F\x99\x82");  // two UTF-16 units
    // The face is the 160th character but takes up the 160th and 161st UTF-16 units. A cut at 160
    // units would leave half a surrogate pair.
    const QString longTitle = QString(159, QLatin1Char('a')) + face + QStringLiteral("tail");
    const QList<UnifiedCaptureWindow> listed = UnifiedCaptureSource::windows(
        {listedWindow(1, QRect(0, 0, 400, 400), longTitle), listedWindow(2, QRect(0, 0, 400, 400), QString()),
         listedWindow(3, QRect(0, 0, 400, 400), QString(160, QLatin1Char('b')))},
        layout);
    ASSERT_EQ(listed.size(), 3);
    // Index 2 is the first window passed in, because listing reverses the order. Its title keeps
    // 161 units, which are 160 whole characters.
    EXPECT_EQ(listed[2].title, QString(159, QLatin1Char('a')) + face);
    // An untitled window stays in the list, with its title left empty.
    EXPECT_EQ(listed[1].title, QString());
    EXPECT_EQ(listed[0].title, QString(160, QLatin1Char('b')));
}

TEST_F(UnifiedCaptureSourceTest, TakesEachKindOfTargetAtItsPixelSize)
{
    QImage arrow(4, 4, QImage::Format_ARGB32_Premultiplied);
    arrow.fill(Qt::white);
    // The arrow is drawn at 20, 30 on the desktop, which is 10, 10 in the area that starts at 10,
    // 20. It covers pixels 10 to 13, so 11, 11 is white while 0, 0 still shows the screen.
    cursor->pointer = CursorImage{arrow, QPoint(0, 0), QPoint(20, 30)};
    settings.includeCursor = true;
    const QImage area = image(UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::area(first, QRectF(10, 20, 30, 40)));
    EXPECT_EQ(area.size(), QSize(30, 40));
    EXPECT_EQ(area.pixelColor(11, 11), QColor(Qt::white));
    EXPECT_EQ(area.pixelColor(0, 0), QColor(Qt::darkGray));

    settings.includeCursor = false;
    const QImage display = image(UnifiedCaptureKind::text, UnifiedCaptureTarget::display(second));
    EXPECT_EQ(display.size(), QSize(100, 100));
    // The window target comes from the listing itself, so its id, process and frame are those the
    // later validation looks for.
    const QList<UnifiedCaptureWindow> listed = UnifiedCaptureSource::windows(windows->list, Platform::displayList().displays());
    ASSERT_EQ(listed.size(), 1);
    const QImage window = image(UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::window(listed[0]));
    EXPECT_EQ(window.size(), QSize(120, 80));
    // The grabs appear in the order of the calls, each limited to its target instead of a whole
    // screen cut down afterwards.
    EXPECT_EQ(grabber->grabs, (QList<QRect>{QRect(10, 20, 30, 40), QRect(300, 0, 100, 100), QRect(50, 50, 120, 80)}));
}

TEST_F(UnifiedCaptureSourceTest, RefusesBeforeGrabbing)
{
    // No window with id 9 is in the fake list.
    const UnifiedCaptureWindow gone{9, qint32(vesk::test::otherProcess + 9), QRectF(0, 0, 200, 200), QString(), QStringLiteral("Gone")};
    EXPECT_EQ(imageSentence(UnifiedCaptureTarget::display(first), 11),
              QStringLiteral("Choose a delay between zero and ten seconds."));
    EXPECT_EQ(imageSentence(UnifiedCaptureTarget::window(gone)),
              QStringLiteral("That window is no longer available. Choose another window."));
    EXPECT_EQ(imageSentence(UnifiedCaptureTarget::display(FrozenDisplay(3, first.frame, 1))),
              QStringLiteral("That display changed. Choose it again."));
    cancel = true;
    // Cancelling is its own exception type, so callers can tell it from a refusal that has a
    // sentence to show.
    EXPECT_THROW(image(UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::display(first)), CancellationError);
    cancel = false;

    // 16,000 × 8,000 is 128 megapixels.
    displays->setMonitors({{1, QStringLiteral("DP-1"), QRect(0, 0, 16000, 8000), true}});
    // The target matches the enlarged monitor, so only the size limit is left to refuse it.
    EXPECT_EQ(imageSentence(UnifiedCaptureTarget::display(FrozenDisplay(1, QRectF(0, 0, 16000, 8000), 1))),
              QStringLiteral("Choose a smaller capture, up to 120 megapixels."));
    EXPECT_TRUE(grabber->grabs.isEmpty());

    // An 8K display is within the limits.
    displays->setMonitors({{1, QStringLiteral("DP-1"), QRect(0, 0, 7680, 4320), true}});
    // 7680 × 4320 is about 33 megapixels, well under the limit of 120.
    EXPECT_EQ(image(UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::display(FrozenDisplay(1, QRectF(0, 0, 7680, 4320), 1)))
                  .size(),
              QSize(7680, 4320));
}

// The layout has to be checked again after the grab, since the image may otherwise show something
// other than the chosen area.
TEST_F(UnifiedCaptureSourceTest, RefusesALayoutThatChangedDuringTheGrab)
{
    // Widens the first monitor from 300 to 320 while the grab runs. The check beforehand still
    // sees the old layout and passes.
    grabber->onGrab = [&] {
        QList<ScreenMonitor> changed = displays->monitors();
        changed[0].nativeRect.setWidth(320);
        displays->setMonitors(changed);
    };
    EXPECT_EQ(imageSentence(UnifiedCaptureTarget::area(first, QRectF(10, 10, 50, 50))),
              QStringLiteral("That display changed. Choose it again."));
    // One recorded grab proves that the refusal came after it and not before.
    EXPECT_EQ(grabber->grabs.size(), 1);
}

TEST_F(UnifiedCaptureSourceTest, PreparesTheFrozenSceneWithItsWindows)
{
    // At scale 1 this is exactly 100 × 60 points, which is on the limit, so the scene lists only
    // window 5.
    windows->list.append(listedWindow(6, QRect(0, 0, 100, 60)));
    const std::function<bool()> running = [] { return false; };
    const UnifiedCaptureScene scene = test::awaitTask(UnifiedCaptureSource::prepare(settings, QString(), running));
    EXPECT_EQ(scene.displays(), (QList<FrozenDisplay>{first, second}));
    EXPECT_EQ(listedIds(scene.windows), QList<quint32>{5});

    // Cancelled right after the freeze: the run ends with the cancellation, not a scene.
    int freezeChecks = 0;
    // Never answers true; it only counts how often a freeze asks whether to stop.
    const std::function<bool()> counting = [&] { return ++freezeChecks < 0; };
    test::awaitTask(FrozenCaptureSource::freeze(settings, QString(), counting));
    int asked = 0;
    // Answers no for as many questions as the freeze asks, then yes. If a freeze asked 3 times,
    // the 4th question would be the first to cancel, and it can only come from prepare itself.
    const std::function<bool()> cancelledAfterFreezing = [&] { return ++asked > freezeChecks; };
    EXPECT_THROW(test::awaitTask(UnifiedCaptureSource::prepare(settings, QString(), cancelledAfterFreezing)),
                 CancellationError);
    // Exactly one more question was asked, so prepare stopped at the first yes.
    EXPECT_EQ(asked, freezeChecks + 1);
}
