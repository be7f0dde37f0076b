// The region selector over three offscreen displays at scale 2: the main one, one left of it and one below
// it. The suite runs itself again in a child process configured with the screens.
#include "QtPrinters.h"
#include "capture/FrozenDisplayLayout.h"
#include "capture/RegionSelector.h"
#include "capture/SelectionPanel.h"
#include "capture/SelectionView.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/PlatformError.h"
#include "support/FakeDisplayList.h"
#include "support/Eventually.h"
#include "support/OffscreenScreens.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPromise>
#include <QScreen>

#include <gtest/gtest.h>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <vector>

using namespace vesk;

namespace {

const QString selectorScreensJson = QStringLiteral(R"({"screens": [
    {"name": "DP-1", "x": 0, "y": 0, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 2},
    {"name": "DP-2", "x": -1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "dpr": 2},
    {"name": "DP-3", "x": 0, "y": 900, "width": 1440, "height": 900, "logicalDpi": 96, "dpr": 2}]})");

const QString layoutChanged = QStringLiteral("Your display layout changed. The frozen capture was cancelled; try again.");

// RandR's view of the offscreen screens: native pixels are points × 2; ids 11, 12, 13 in name order.
QList<ScreenMonitor> monitorsOfScreens()
{
    // The id comes from the last digit of the screen's name, so "DP-2" becomes 12 and the expected
    // ids do not depend on Qt's screen order.
    QList<ScreenMonitor> monitors;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const double dpr = screen->devicePixelRatio();
        // The casts lose nothing here, since whole points times 2 are whole pixels: DP-2 starts at
        // native x = -3840.
        const QRect native(int(g.x() * dpr), int(g.y() * dpr), int(g.width() * dpr), int(g.height() * dpr));
        monitors.append({quint32(10 + screen->name().right(1).toInt()), screen->name(), native,
                         screen == QGuiApplication::primaryScreen()});
    }
    return monitors;
}

// Holds one selector at a time together with the fake monitors it reads. A test builds it with
// make() or makeFrozen(), calls show(), sends events to the view of one screen and reads what was
// delivered from results. Events are sent directly, so their effects can be checked on the next
// line unless the selector waits for the event loop or for the release's work.
class RegionSelectorChild : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also keeps the test body from running. TearDown still runs, which is
        // harmless with no selector made.
        if (!test::underScreens()) GTEST_SKIP();
        displays = std::make_shared<test::FakeDisplayList>();
        displays->setMonitors(monitorsOfScreens());
        Platform::setDisplayList(displays);
    }
    void TearDown() override
    {
        // The selector goes first, and the events it left posted are handled while the fake list
        // is still installed.
        selector.reset();
        QApplication::processEvents();
        Platform::setDisplayList(nullptr);
    }

    // Without frozen displays the selection is a live one. Each delivery is appended and not
    // overwritten, so a selector that reported twice would show up as a second entry in results.
    void make(std::optional<QList<FrozenDisplay>> frozen = std::nullopt, QHash<quint32, QImage> previews = {})
    {
        selector = std::make_unique<RegionSelector>(
            QStringLiteral("Drag to capture · Esc to cancel"), std::move(previews), std::move(frozen), true,
            [this](std::optional<QRectF> rect) { results.push_back(rect); });
    }
    // Takes the layout as it is now and gives each display a still of its own pixel size, keyed by
    // id. A later setMonitors() therefore counts as a change against this layout.
    void makeFrozen()
    {
        const QList<FrozenDisplay> layout = FrozenDisplayLayout::current();
        QHash<quint32, QImage> stills;
        for (const FrozenDisplay& display : layout) {
            QImage still(display.pixelWidth, display.pixelHeight, QImage::Format_RGB32);
            still.fill(Qt::darkCyan);
            stills.insert(display.id, still);
        }
        make(layout, stills);
    }

    // Returns null when no living panel is on that screen. The cast relies on a panel's content
    // being a SelectionView.
    SelectionView* viewOn(const QString& screenName) const
    {
        for (const auto& panel : selector->panels())
            if (panel && panel->screen()->name() == screenName) return static_cast<SelectionView*>(panel->content());
        return nullptr;
    }
    // The position is local to the view. As in Qt's own events, a move names no button as its
    // cause but reports the left one as held, while a release names the left button and reports
    // none as held.
    static void mouse(QWidget* view, QEvent::Type type, QPointF at)
    {
        QMouseEvent event(type, at, view->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
        QApplication::sendEvent(view, &event);
    }
    static void drag(QWidget* view, QPointF from, QPointF to)
    {
        mouse(view, QEvent::MouseButtonPress, from);
        mouse(view, QEvent::MouseMove, to);
        mouse(view, QEvent::MouseButtonRelease, to);
    }
    // A null pointer gives an empty string; otherwise the stored exception is thrown again so that
    // describe() can word it.
    static QString failureSentence(std::exception_ptr failure)
    {
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            return describe(error);
        }
        return {};
    }
    // An empty list in the selector does not prove that the windows have gone, so the
    // application's visible top-level widgets are searched as well.
    bool panelsGone() const
    {
        if (!selector->panels().isEmpty()) return false;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && qobject_cast<SelectionPanel*>(window)) return false;
        return true;
    }

    std::shared_ptr<test::FakeDisplayList> displays;
    std::unique_ptr<RegionSelector> selector;
    // Declared after selector and therefore destroyed before it. TearDown drops the selector while
    // its callback can still write here.
    std::vector<std::optional<QRectF>> results;
};

} // namespace

TEST(RegionSelector, RunsUnderAScreensConfiguration)
{
    if (test::underScreens()) GTEST_SKIP();
    const auto run = test::runWithScreens(selectorScreensJson, QStringLiteral("RegionSelectorChild.*"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Counts the RegionSelectorChild tests that passed, because skipped ones would not change the
    // exit code. Keep it in step with the number of tests in that fixture.
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 6 tests"))) << run.output.toStdString();
}

TEST_F(RegionSelectorChild, RectanglesBecomeGlobalPointsOnEveryDisplay)
{
    struct Case {
        const char* screen;
        QRectF expected;
        quint32 display;
    };
    const Case cases[] = {
        {"DP-1", {100, 100, 200, 150.5}, 11},
        {"DP-2", {-1820, 100, 200, 150.5}, 12}, // left of the first display: negative x
        {"DP-3", {100, 1000, 200, 150.5}, 13},  // below it: y beyond its height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        results.clear();
        // Assigning the new selector destroys the one from the previous case, so each display is
        // tried with a fresh one.
        make();
        selector->show();
        ASSERT_EQ(selector->panels().size(), 3);
        for (const auto& panel : selector->panels()) {
            EXPECT_EQ(panel->windowTitle(), QStringLiteral("Capture area"));
            EXPECT_EQ(panel->geometry(), panel->screen()->geometry());
        }
        // The release is told first, while every panel still covers its display.
        std::optional<QRectF> released;
        bool coveredAtRelease = false;
        // This hook ends at once, so the whole delivery is over when drag() returns. It records
        // whether results was still empty, which shows that the hook comes before the done
        // callback.
        selector->atRelease = [&](const QRectF& rect) -> QCoro::Task<> {
            released = rect;
            coveredAtRelease = results.empty() && selector->panels().size() == 3
                               && std::all_of(selector->panels().begin(), selector->panels().end(),
                                              [](const QPointer<SelectionPanel>& panel) { return panel && panel->isVisible(); });
            co_return;
        };
        SelectionView* view = viewOn(QString::fromLatin1(c.screen));
        ASSERT_TRUE(view);
        // At 2 pixels per point, 100.2 snaps to 200 pixels (100 points), 300.1 to 600 (300) and
        // 250.4 to 501 (250.5), giving 200 × 150.5 points. The screen's origin is then added: on
        // DP-2, -1920 + 100 = -1820.
        drag(view, {100.2, 100.2}, {300.1, 250.4});
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], c.expected);
        EXPECT_EQ(released, c.expected);
        EXPECT_TRUE(coveredAtRelease);
        EXPECT_EQ(selector->selectedDisplayID(), c.display);
        EXPECT_FALSE(selector->failure());
        EXPECT_TRUE(panelsGone());
    }
}

TEST_F(RegionSelectorChild, EscapeOnOneDisplayClosesAllAndDeliversNothingOnce)
{
    make();
    bool released = false;
    selector->atRelease = [&](const QRectF&) -> QCoro::Task<> {
        released = true;
        co_return;
    };
    selector->show();
    // A second show() must not add panels: the count stays at three.
    selector->show();
    ASSERT_EQ(selector->panels().size(), 3);
    SelectionView* view = viewOn(QStringLiteral("DP-2"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QApplication::sendEvent(view, &escape);
    QApplication::sendEvent(view, &escape); // a second Escape on the same, still living, view
    selector->finish(QRectF(1, 2, 3, 4));   // a late call
    // Two Escapes and a late finish() leave one entry. The empty value stands for a cancelled
    // selection.
    EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt}));
    EXPECT_FALSE(released);
    EXPECT_TRUE(panelsGone());
    selector->show();
    EXPECT_TRUE(selector->panels().isEmpty()) << "a finished selector never shows again";
}

TEST_F(RegionSelectorChild, TheSelectionStaysUntilTheReleasesWorkHasEndedAndTakesNoOtherMeanwhile)
{
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled meanwhile" : "taken");
        results.clear();
        make();
        selector->show();
        std::vector<QRectF> releases;
        // An unfinished promise stands in for slow work at release: the hook stays suspended in
        // co_await until taking.finish(), so the test decides what happens in between.
        QPromise<void> taking;
        taking.start();
        selector->atRelease = [&](const QRectF& rect) -> QCoro::Task<> {
            releases.push_back(rect);
            co_await taking.future();
        };
        SelectionView* view = viewOn(QStringLiteral("DP-1"));
        ASSERT_TRUE(view);
        drag(view, {100.2, 100.2}, {300.1, 250.4});
        EXPECT_TRUE(results.empty());
        EXPECT_FALSE(panelsGone());
        // A second drag during that work starts nothing: releases still holds just the first
        // rectangle.
        drag(view, {10, 10}, {50, 50});
        EXPECT_EQ(releases, (std::vector<QRectF>{QRectF(100, 100, 200, 150.5)}));
        // Escape does not wait for the work. The empty result is there at once, while the hook is
        // still suspended.
        if (cancelled) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
            QApplication::sendEvent(view, &escape);
            EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt}));
        }
        taking.finish();
        ASSERT_TRUE(test::eventually([&] { return !results.empty() && panelsGone(); }));
        // In the cancelled round the condition above is already true before the hook resumes. This
        // gives a late delivery the chance to appear, so that the next check would catch a second
        // result.
        QApplication::processEvents();
        EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{cancelled ? std::nullopt : std::optional(QRectF(100, 100, 200, 150.5))}));
    }
}

TEST_F(RegionSelectorChild, FrozenSelectionUsesTheFrozenFramesAndStills)
{
    makeFrozen();
    selector->show();
    ASSERT_EQ(selector->panels().size(), 3);
    for (const auto& panel : selector->panels()) {
        EXPECT_EQ(panel->windowTitle(), QStringLiteral("Frozen capture area"));
        const auto* view = static_cast<SelectionView*>(panel->content());
        EXPECT_TRUE(view->hintText().startsWith(QStringLiteral("Drag to capture"))) << view->hintText().toStdString();
    }
    const QImage shot = viewOn(QStringLiteral("DP-2"))->grab().toImage();
    EXPECT_NE(shot.pixelColor(5, 5), QColor(Qt::black)) << "the still is the background";

    // 10.25 points are 20.5 pixels, which round to 21 and so to 10.5 points. The frozen frame of
    // DP-2 adds its x of -1920.
    drag(viewOn(QStringLiteral("DP-2")), {0, 0}, {10.25, 5});
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0], QRectF(-1920, 0, 10.5, 5));
    EXPECT_EQ(selector->selectedDisplayID(), 12u);
    EXPECT_FALSE(selector->failure());
}

TEST_F(RegionSelectorChild, ALayoutChangeWhileFrozenClosesEveryPanelWithTheSentence)
{
    // Noticed through the change notification.
    makeFrozen();
    selector->show();
    QList<ScreenMonitor> fewer = monitorsOfScreens();
    // Index 1 is DP-2, as the screens are listed by name.
    fewer.removeAt(1);
    displays->setMonitors(fewer);
    EXPECT_TRUE(results.empty()) << "validation runs from the event loop";
    QApplication::processEvents();
    EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt}));
    EXPECT_EQ(failureSentence(selector->failure()), layoutChanged);
    EXPECT_TRUE(panelsGone());

    // Noticed at release, before the notification arrives.
    results.clear();
    // Brings the full set back and lets its notification run out before makeFrozen() takes the
    // layout again.
    displays->setMonitors(monitorsOfScreens());
    QApplication::processEvents();
    makeFrozen();
    selector->show();
    QList<ScreenMonitor> moved = monitorsOfScreens();
    // DP-3 moves by 2 native pixels, one point, while the drag is on DP-1: a change on another
    // display cancels the selection too.
    moved[2].nativeRect.translate(0, 2);
    displays->setMonitors(moved);
    // No events are processed after setMonitors(), so the release itself has to compare the
    // layouts. The drag is a valid one, yet it delivers nothing.
    drag(viewOn(QStringLiteral("DP-1")), {10, 10}, {100, 100});
    EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt}));
    EXPECT_EQ(failureSentence(selector->failure()), layoutChanged);
    EXPECT_FALSE(selector->selectedDisplayID());
    EXPECT_TRUE(panelsGone());
}

TEST_F(RegionSelectorChild, FrozenShowRefusesAMissingStillOrAnUnreadableLayout)
{
    QList<FrozenDisplay> layout = FrozenDisplayLayout::current();
    // The refusal happens inside show(): the empty result is delivered right away and no panel
    // remains.
    make(layout, {}); // no stills at all
    selector->show();
    EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt}));
    EXPECT_EQ(failureSentence(selector->failure()), layoutChanged);
    EXPECT_TRUE(selector->panels().isEmpty());

    results.clear();
    makeFrozen();
    // Set after makeFrozen(), which has to read the layout itself. The fake's own sentence must
    // come through, not the one about a changed layout.
    displays->failure = QStringLiteral("The display server did not answer.");
    selector->show();
    EXPECT_EQ(results, (std::vector<std::optional<QRectF>>{std::nullopt}));
    EXPECT_EQ(failureSentence(selector->failure()), QStringLiteral("The display server did not answer."));
    displays->failure.reset();
}
