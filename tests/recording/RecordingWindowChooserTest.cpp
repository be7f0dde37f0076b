/*
 * Checks which windows the chooser offers for recording and how a choice ends. The filter is
 * tested on plain lists, without a chooser. The other tests start a choice as a coroutine that
 * runs on the event loop and stores its result in a shared Choice, then act on the real window as
 * a user would and wait for done. A choice ends in one of three ways: with a window, with none, or
 * with an error.
 */
#include "capture/WindowPicker.h"
#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "recording/views/RecordingWindowChooser.h"
#include "support/Eventually.h"
#include "support/FakeScreen.h"
#include "ui/VeskWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;
using vesk::test::eventually;

namespace chooser_test {

// Builds a window that the filter accepts if it is large enough, so a test changes only the
// property it is about. Passing no pid stands for a window whose process is unknown.
ScreenWindow windowOf(quint32 id, QSize size, WindowKind kind = WindowKind::normal, std::optional<qint64> pid = vesk::test::otherProcess)
{
    ScreenWindow window;
    window.id = id;
    window.title = QStringLiteral("Window %1").arg(id);
    window.pid = pid;
    window.frameRect = QRect(QPoint(10, 10), size);
    window.clientRect = window.frameRect;
    window.kind = kind;
    window.onScreen = true;
    return window;
}

// One choice run by the event loop: what it returned, or the text of its error.
struct Choice {
    // Needed because an ended choice may leave both other fields empty: that is how choosing
    // nothing looks.
    bool done = false;
    std::optional<ScreenWindow> window;
    QString error;
};

// The list and the pointers are taken by value because the coroutine goes on after startChoice()
// has returned. The chooser is a reference and must outlive the choice.
QCoro::Task<> runChoice(RecordingWindowChooser& chooser, QList<ScreenWindow> windows, std::shared_ptr<Choice> choice,
                        std::shared_ptr<CancellableTask> caller = nullptr)
{
    try {
        QCoro::Task<std::optional<ScreenWindow>> choosing = chooser.choose(std::move(windows), {}, std::move(caller));
        choice->window = co_await choosing;
    } catch (const CancellationError&) {
        // Errors are stored, not passed on, as nobody awaits this task.
        choice->error = QStringLiteral("cancelled");
    } catch (const std::exception& error) {
        choice->error = describe(error);
    }
    // Set last, so whoever sees done also sees the final window and error.
    choice->done = true;
}

std::shared_ptr<Choice> startChoice(RecordingWindowChooser& chooser, QList<ScreenWindow> windows,
                                    std::shared_ptr<CancellableTask> caller = nullptr)
{
    auto choice = std::make_shared<Choice>();
    // The returned task is dropped and the coroutine goes on by itself. It runs up to its first
    // wait before this call returns, so a test can look at the chooser's window straight away.
    runChoice(chooser, std::move(windows), choice, std::move(caller));
    return choice;
}

TEST(RecordingWindowChooser, OffersOrdinaryWindowsOfOtherAppsAboveTheMinimumSizeInTheirOrder)
{
    ScreenWindow own = windowOf(1, QSize(400, 300), WindowKind::normal, QCoreApplication::applicationPid());
    // Has another process's pid but is flagged as own; the window before it has this process's pid
    // and no flag. Either sign is enough to leave a window out.
    ScreenWindow ownFlagged = windowOf(2, QSize(400, 300));
    ownFlagged.own = true;
    ScreenWindow popup = windowOf(3, QSize(400, 300));
    popup.overrideRedirect = true;
    // Windows 5 and 6 sit exactly on one limit each, 100 wide and 60 high, and are dropped; window
    // 9 is one above both and stays. Window 7 shows that a dialog with no known process is offered
    // as well.
    const QList<ScreenWindow> given{windowOf(9, QSize(101, 61)), own, ownFlagged, popup, windowOf(4, QSize(400, 300), WindowKind::dock),
                                    windowOf(5, QSize(100, 500)), windowOf(6, QSize(500, 60)), windowOf(7, QSize(640, 480), WindowKind::dialog, std::nullopt)};
    QList<quint32> kept;
    for (const ScreenWindow& window : RecordingWindowChooser::recordable(given, {})) kept << window.id;
    // 9 stays before 7: the given order is kept, not sorted by id.
    EXPECT_EQ(kept, (QList<quint32>{9, 7}));

    // Sizes count in points: on a display with two pixels a point, 202 × 122 pixels are 101 × 61 points.
    ScreenDisplay doubled;
    doubled.scale = 2;
    // windowOf() puts windows at (10, 10), which lies inside this display, so its scale applies to
    // them.
    doubled.nativeRect = QRect(0, 0, 3840, 2160);
    // The second window is 200 pixels wide, which makes 100 points and is not above the minimum,
    // so one of the two is left.
    EXPECT_EQ(RecordingWindowChooser::recordable({windowOf(1, QSize(202, 122)), windowOf(2, QSize(200, 400))}, {doubled}).size(), 1);
}

TEST(RecordingWindowChooser, WithNothingToRecordOrACancelledCallerNoWindowIsShown)
{
    RecordingWindowChooser chooser;
    // The one window given is too narrow at 100, so the filter leaves nothing to offer.
    const auto empty = startChoice(chooser, {windowOf(5, QSize(100, 500))});
    // Already done with no event processed: the error comes before the choice waits for anything.
    ASSERT_TRUE(empty->done);
    EXPECT_EQ(empty->error, QStringLiteral("No app windows are available to record. Open a window and try again."));
    EXPECT_FALSE(chooser.window());

    auto caller = std::make_shared<CancellableTask>();
    caller->cancel();
    // This window could be recorded, so the cancelled caller alone is what ends the choice.
    const auto cancelled = startChoice(chooser, {windowOf(1, QSize(400, 300))}, caller);
    ASSERT_TRUE(cancelled->done);
    EXPECT_EQ(cancelled->error, QStringLiteral("cancelled"));
    EXPECT_FALSE(chooser.window());
}

TEST(RecordingWindowChooser, AClickedRowIsTheChoiceAndTheChooserCloses)
{
    RecordingWindowChooser chooser;
    const auto choice = startChoice(chooser, {windowOf(1, QSize(400, 300)), windowOf(2, QSize(400, 300))});
    VeskWindow* window = chooser.window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Record a window"));
    auto* picker = window->findChild<WindowPicker*>();
    ASSERT_TRUE(picker);
    ASSERT_EQ(picker->rows().size(), 2);
    // Every row leads with a window symbol, not a mark that reads as a chosen option.
    for (QPushButton* row : picker->rows()) {
        QStringList symbols;
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // A label without this property gives an empty string, which matches neither symbol
            // below.
            symbols << label->property("vesk.symbol").toString();
            texts << label->text();
        }
        EXPECT_EQ(symbols.count(QStringLiteral("macwindow")), 1);
        EXPECT_TRUE(symbols.contains(QStringLiteral("record.circle")));
        EXPECT_FALSE(texts.join(QString()).contains(QStringLiteral("▣")));
    }
    QStringList texts;
    for (QLabel* label : picker->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Record this window even when another app covers it. Audio follows your recording settings.")));
    // Rows follow the order of the windows, so row 1 is the window with id 2.
    picker->rows().at(1)->click();
    chooser.finish(std::nullopt); // too late: the choice was made
    // The click does not have to finish the coroutine at once, so the event loop runs until it has
    // stored the result.
    ASSERT_TRUE(eventually([&] { return choice->done; }));
    ASSERT_TRUE(choice->window);
    EXPECT_EQ(choice->window->id, 2u);
    EXPECT_FALSE(chooser.window());

    // The keyboard chooses as well: a focused row takes Space.
    RecordingWindowChooser keyboard;
    const auto typed = startChoice(keyboard, {windowOf(1, QSize(400, 300)), windowOf(2, QSize(400, 300))});
    // Setting the focus below takes effect only in an active window, so the test waits for that
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(keyboard.window()));
    QPushButton* first = keyboard.window()->findChild<WindowPicker*>()->rows().at(0);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Space);
    ASSERT_TRUE(eventually([&] { return typed->done; }));
    ASSERT_TRUE(typed->window);
    EXPECT_EQ(typed->window->id, 1u);
}

TEST(RecordingWindowChooser, EscapeCancelClosingAndTheRecorderEndTheChoiceWithNone)
{
    // Each ending gets a fresh chooser with one recordable window, and all four must leave the
    // same result.
    const std::vector<std::pair<const char*, std::function<void(RecordingWindowChooser&)>>> endings{
        {"escape",
         [](RecordingWindowChooser& chooser) {
             // The key goes to the picker, not to a row or the window around it.
             auto* picker = chooser.window()->findChild<WindowPicker*>();
             QTest::keyClick(picker, Qt::Key_Escape);
         }},
        {"cancel", [](RecordingWindowChooser& chooser) { chooser.window()->findChild<WindowPicker*>()->cancelButton()->click(); }},
        {"close button", [](RecordingWindowChooser& chooser) { chooser.window()->close(); }},
        {"recorder", [](RecordingWindowChooser& chooser) { chooser.finish(std::nullopt); }},
    };
    for (const auto& [name, end] : endings) {
        RecordingWindowChooser chooser;
        const auto choice = startChoice(chooser, {windowOf(1, QSize(400, 300))});
        ASSERT_TRUE(chooser.window()) << name;
        ASSERT_TRUE(QTest::qWaitForWindowActive(chooser.window())) << name;
        end(chooser);
        ASSERT_TRUE(eventually([&] { return choice->done; })) << name;
        EXPECT_FALSE(choice->window) << name;
        // Choosing nothing is not an error, unlike a cancelled caller, which gives "cancelled".
        EXPECT_TRUE(choice->error.isEmpty()) << name;
        EXPECT_FALSE(chooser.window()) << name;
    }
}

} // namespace chooser_test
