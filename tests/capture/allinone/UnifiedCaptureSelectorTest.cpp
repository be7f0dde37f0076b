// The all-in-one overlay on Qt's offscreen platform with two screens: the suite runs itself again in a child
// process configured with them.
#include "capture/FrozenDisplayLayout.h"
#include "capture/SelectionPanel.h"
#include "capture/SelectionView.h"
#include "capture/allinone/UnifiedCaptureModel.h"
#include "capture/allinone/UnifiedCaptureSelector.h"
#include "library/VeskError.h"
#include "platform/Platform.h"
#include "support/Eventually.h"
#include "support/FakeDisplayList.h"
#include "support/OffscreenScreens.h"

#include <QApplication>
#include <QCursor>
#include <QTest>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// DP-2 starts where DP-1 ends and is smaller, so a mix-up of the two shows in the geometry. At dpr
// 1, points and pixels are the same numbers.
const QString twoScreens = QStringLiteral(R"({"screens": [
    {"name": "DP-1", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "dpr": 1},
    {"name": "DP-2", "x": 1280, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1}]})");

// How one run ended. When done is set with neither a request nor an error, the user cancelled.
struct Outcome {
    bool done = false;
    std::optional<UnifiedCaptureRequest> request;
    QString error;
};

// The tests drop the returned task and watch the outcome instead. A QCoro task starts at once, so
// the call comes back when the coroutine first suspends, with the overlay already up, or finished
// if it was refused. The selector and outcome are held by reference and have to outlive the run.
QCoro::Task<> chooseInto(UnifiedCaptureSelector& selector, UnifiedCaptureScene scene, Outcome& outcome)
{
    try {
        QCoro::Task<std::optional<UnifiedCaptureRequest>> choosing = selector.choose(std::move(scene), {});
        outcome.request = co_await choosing;
    } catch (const std::exception& error) {
        outcome.error = describe(error);
    }
    // Set last on both paths, so a test that has seen done can read the request or the error at
    // once.
    outcome.done = true;
}

// These tests do their work only in the child process started with two screens; in a plain run
// each one skips.
class UnifiedCaptureSelectorChild : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test needs its own check.
        if (!test::underScreens()) GTEST_SKIP();
        displays = std::make_shared<test::FakeDisplayList>();
        // Takes the monitors from Qt's own screens, so the layout that is read and the screens
        // that panels are placed on agree until a test changes the fake.
        displays->setMonitors(test::FakeDisplayList::fromQtScreens());
        Platform::setDisplayList(displays);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown after a skipped SetUp too, so the condition is repeated here.
        if (test::underScreens()) Platform::setDisplayList(nullptr);
    }

    // Builds stills for the layout as it is at the moment of the call. A scene made before the
    // monitors are changed therefore keeps the old displays, which the last test relies on.
    UnifiedCaptureScene scene(QList<UnifiedCaptureWindow> windows = {}) const
    {
        QList<FrozenSnapshot::Screen> screens;
        for (const FrozenDisplay& display : FrozenDisplayLayout::current()) {
            QImage still(display.pixelWidth, display.pixelHeight, QImage::Format_RGB32);
            still.fill(Qt::darkGray);
            screens.append({display, still});
        }
        return {FrozenSnapshot(screens), std::move(windows)};
    }

    // Usable only while the overlay is up: the panel list is empty once a run has ended, and at()
    // requires a valid index.
    SelectionView* view(int index) const { return qobject_cast<SelectionView*>(selector.panels().at(index)->content()); }

    std::shared_ptr<test::FakeDisplayList> displays;
    UnifiedCaptureSelector selector{false};
    Outcome outcome;
};

} // namespace

TEST(UnifiedCaptureSelector, RunsUnderTwoScreens)
{
    // Keeps the child process from starting a child of its own.
    if (test::underScreens()) GTEST_SKIP();
    const auto run = test::runWithScreens(twoScreens, QStringLiteral("UnifiedCaptureSelectorChild.*"));
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    // Skipped tests leave the exit code at 0, so the code alone would not notice a child that ran
    // nothing. The number is that of the tests in the child fixture and has to change with them.
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 4 tests"))) << run.output.toStdString();
}

TEST_F(UnifiedCaptureSelectorChild, APanelPerDisplayTheKeysGoToTheOneUnderThePointer)
{
    // The pointer is placed before the overlay opens, since its position decides which panel gets
    // the keys. 1500 lies between 1280 and 2080, on the second display.
    QCursor::setPos(1500, 200);
    chooseInto(selector, scene(), outcome);
    ASSERT_EQ(selector.panels().size(), 2);
    EXPECT_EQ(selector.panels()[0]->geometry(), QRect(0, 0, 1280, 720));
    EXPECT_EQ(selector.panels()[1]->geometry(), QRect(1280, 0, 800, 600));
    EXPECT_EQ(selector.panels()[1]->windowTitle(), QStringLiteral("Vesk · All-in-one capture"));
    // Window activation arrives through the event loop, so it is polled rather than read once.
    EXPECT_TRUE(test::eventually([&] { return QApplication::activeWindow() == selector.panels()[1]; }));

    // The model belongs to the running overlay. This pointer is not used after the run ends, when
    // the selector no longer has a model.
    UnifiedCaptureModel* model = selector.model();
    ASSERT_TRUE(model);
    SelectionView* keys = view(1);
    // Shift is no modifier for the keys; Control leaves a key to the view.
    QTest::keyClick(keys, Qt::Key_V);
    EXPECT_EQ(model->kind(), UnifiedCaptureKind::recording);
    QTest::keyClick(keys, Qt::Key_S, Qt::ShiftModifier);
    EXPECT_EQ(model->kind(), UnifiedCaptureKind::screenshot);
    QTest::keyClick(keys, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(model->kind(), UnifiedCaptureKind::screenshot);
    QTest::keyClick(keys, Qt::Key_G);
    EXPECT_EQ(model->kind(), UnifiedCaptureKind::scrolling);
    QTest::keyClick(keys, Qt::Key_T);
    EXPECT_EQ(model->kind(), UnifiedCaptureKind::text);

    // Return without a request does nothing.
    QTest::keyClick(keys, Qt::Key_Return);
    // Gives a confirmation that was wrongly accepted the chance to finish before the outcome is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(keys->hintText().startsWith(model->hint()));

    // Display scope: a click on the second display picks it, Return confirms it.
    QTest::keyClick(keys, Qt::Key_3);
    EXPECT_EQ(model->scope(), UnifiedCaptureScope::display);
    // The point is local to the view, so it is x = 1380 on the desktop.
    QTest::mouseClick(keys, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(model->target());
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(test::eventually([&] { return outcome.done; }));
    ASSERT_TRUE(outcome.request);
    EXPECT_EQ(outcome.request->kind, UnifiedCaptureKind::text);
    ASSERT_TRUE(outcome.request->target.asDisplay());
    // The request carries the display's place on the desktop, starting at 1280, not the view's
    // local origin.
    EXPECT_EQ(outcome.request->target.asDisplay()->frame, QRectF(1280, 0, 800, 600));
    EXPECT_TRUE(selector.panels().isEmpty());
    EXPECT_FALSE(selector.model());
}

TEST_F(UnifiedCaptureSelectorChild, AWindowAcrossDisplaysIsOutlinedOnBothAndEscapeCancels)
{
    // Spans x = 1180 to 1480. With the border at 1280, 100 points fall on the first display and
    // 200 on the second.
    const UnifiedCaptureWindow straddling{5, 50, QRectF(1180, 100, 300, 200), QStringLiteral("Notes"),
                                          QStringLiteral("Editor")};
    QCursor::setPos(100, 100);
    chooseInto(selector, scene({straddling}), outcome);
    ASSERT_EQ(selector.panels().size(), 2);
    QTest::keyClick(view(0), Qt::Key_2);
    QTest::mouseClick(view(0), Qt::LeftButton, {}, QPoint(1200, 150));
    ASSERT_TRUE(selector.model()->target());
    // Each view shows its own part in local coordinates: 1180 to 1280 here, and on the second view
    // 1280 - 1280 = 0 with the remaining 200 points.
    EXPECT_EQ(view(0)->selection(), QRectF(1180, 100, 100, 200));
    EXPECT_EQ(view(1)->selection(), QRectF(0, 100, 200, 200));

    QTest::keyClick(view(0), Qt::Key_Escape);
    ASSERT_TRUE(test::eventually([&] { return outcome.done; }));
    EXPECT_FALSE(outcome.request);
    EXPECT_TRUE(outcome.error.isEmpty());
    // A second finish is ignored.
    selector.finish(std::make_exception_ptr(VeskError(QStringLiteral("late"))));
    EXPECT_TRUE(outcome.error.isEmpty());
}

TEST_F(UnifiedCaptureSelectorChild, ALayoutChangeWhileUpCancelsWithItsSentence)
{
    chooseInto(selector, scene(), outcome);
    ASSERT_EQ(selector.panels().size(), 2);
    // The same layout announced again keeps the overlay.
    displays->setMonitors(test::FakeDisplayList::fromQtScreens());
    // Lets any queued reaction to the announcement run, so that a needless cancel would show.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome.done);

    QList<ScreenMonitor> moved = test::FakeDisplayList::fromQtScreens();
    // Without DP-2 the layout has one display fewer than the scene on show.
    moved.removeLast();
    displays->setMonitors(moved);
    ASSERT_TRUE(test::eventually([&] { return outcome.done; }));
    EXPECT_EQ(outcome.error, QStringLiteral("Your display layout changed. All-in-one capture was cancelled."));
    EXPECT_TRUE(selector.panels().isEmpty());
}

TEST_F(UnifiedCaptureSelectorChild, AStartOnAnotherLayoutOrWithoutADisplayShowsNothing)
{
    UnifiedCaptureScene stale = scene();
    QList<ScreenMonitor> one = test::FakeDisplayList::fromQtScreens();
    one.removeLast();
    displays->setMonitors(one);
    chooseInto(selector, stale, outcome);
    // Checked without waiting: a scene that no longer fits the layout is refused before the
    // coroutine suspends.
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.error, QStringLiteral("Your displays changed. Open all-in-one capture again."));

    // A frozen display that no screen shows: the layout reader agrees, but no panel can be built for it.
    displays->setMonitors(test::FakeDisplayList::fromQtScreens());
    // Taken while the names still match, then passed by value below, so the reader can go on using
    // this copy.
    UnifiedCaptureScene scene2 = scene();
    QList<ScreenMonitor> renamed = test::FakeDisplayList::fromQtScreens();
    renamed.last().name = QStringLiteral("HDMI-9");
    displays->setMonitors(renamed);
    // The second argument replaces the layout reader. Returning the scene's own displays gets the
    // run past the layout check and on to building panels, where HDMI-9 has no Qt screen. The
    // lambda refers to scene2, which has to stay alive for the run.
    UnifiedCaptureSelector unnamed(false, [&] { return scene2.displays(); });
    // The fixture's outcome is already done and holds the first error, so this run needs a fresh
    // one.
    Outcome second;
    chooseInto(unnamed, scene2, second);
    ASSERT_TRUE(test::eventually([&] { return second.done; }));
    EXPECT_EQ(second.error, QStringLiteral("A display disconnected. Try again."));
    EXPECT_TRUE(unnamed.panels().isEmpty());
}
