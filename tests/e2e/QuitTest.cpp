// The real Vesk quit at any moment of a capture: it ends with status 0 and keeps what the user chose (an area let
// go of or confirmed, a press made), cancels an area still being dragged, and hands the clipboard to a clipboard manager.
#include "library/CaptureItem.h"
#include "support/ChildProcess.h"
#include "support/ClipboardManager.h"
#include "support/CpuLoad.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

// Named apart: the end-to-end files build as one unit.
namespace quitting {

// A large screen without a window manager, where the area selector paints well behind the pointer, and a common
// one under openbox.
struct Screen {
    const char* name;
    QString size;
    bool windowManager;
};
const Screen screens[] = {{"7680x4320", QStringLiteral("7680x4320x24"), false},
                          {"1920x1080 under openbox", QStringLiteral("1920x1080x24"), true}};

bool pointerOrKeys(const XvfbSession& x, const QStringList& arguments)
{
    return x.run(QStringLiteral("xdotool"), arguments).has_value();
}

void startOn(XvfbSession& x, const Screen& screen, QProcess& vesk)
{
    ASSERT_TRUE(x.isRunning());
    if (screen.windowManager) {
        ASSERT_TRUE(x.startWindowManager());
    }
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));
}

// Asks Vesk to quit as the system does, and waits for it to end by itself with status 0. The quit first saves what
// was chosen, the text read from a large area among it, which a sanitizer build on a busy machine takes minutes
// over: the wait has no deadline of its own.
void quitBySystem(QProcess& vesk)
{
    vesk.terminate();
    ASSERT_TRUE(vesk.waitForFinished(vesk::test::withoutDeadline)) << "Vesk did not end";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit) << "Vesk crashed";
    EXPECT_EQ(vesk.exitCode(), 0);
}

// The area an area shortcut is dragged over on a screen of this size, in its pixels: on the large one, most of it.
QRect draggedArea(const QString& size)
{
    return size.startsWith(QStringLiteral("7680")) ? QRect(QPoint(500, 500), QPoint(3999, 2799)) : QRect(300, 200, 600, 400);
}

const QString areaSelector = QStringLiteral("^Capture area$");
const QString allInOne = QStringLiteral("^Vesk · All-in-one capture$");

// Presses the shortcut, waits for the selector and drags over the area with the button held down.
void dragWithShortcut(const XvfbSession& x, const QString& keys, const QRect& area, const QString& selector = areaSelector)
{
    ASSERT_TRUE(pointerOrKeys(x, {QStringLiteral("key"), keys}));
    ASSERT_TRUE(x.waitForWindow(selector));
    const auto at = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    const QPoint end = area.bottomRight() + QPoint(1, 1);
    ASSERT_TRUE(pointerOrKeys(x, QStringList{QStringLiteral("mousemove")} + at(area.topLeft())));
    ASSERT_TRUE(pointerOrKeys(x, {QStringLiteral("mousedown"), QStringLiteral("1")}));
    ASSERT_TRUE(pointerOrKeys(x, QStringList{QStringLiteral("mousemove")} + at((area.topLeft() + end) / 2)));
    ASSERT_TRUE(pointerOrKeys(x, QStringList{QStringLiteral("mousemove")} + at(end)));
}

// Vesk's visible windows in the screen's top right corner, where the tray sits, as the predicate picks them.
std::optional<QRect> inTrayCorner(const XvfbSession& x, const std::function<bool(const QRect&)>& picked)
{
    const QString found = x.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                           QStringLiteral("--classname"), QStringLiteral("vesk")})
                              .value_or(QString());
    for (const QString& window : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const std::optional<QRect> frame = x.windowGeometry(window.trimmed());
        if (frame && frame->top() < 100 && frame->left() > 7000 && picked(*frame)) return frame;
    }
    return std::nullopt;
}

} // namespace quitting


// Whatever capture the area is dragged for, nothing is chosen yet: the quit cancels it and ends.
TEST(Quit, AnAreaBeingDraggedIsCancelledAndVeskEnds)
{
    const struct {
        const char* name;
        QString keys;
        QString selector;
    } captures[] = {{"area", QStringLiteral("ctrl+shift+super+4"), quitting::areaSelector},
                    {"all-in-one", QStringLiteral("ctrl+shift+super+1"), quitting::allInOne},
                    {"scrolling", QStringLiteral("ctrl+shift+super+6"), quitting::areaSelector}};
    for (const quitting::Screen& screen : quitting::screens) {
        for (const auto& capture : captures) {
            SCOPED_TRACE(screen.name + (std::string(" ") + capture.name));
            XvfbSession x(screen.size);
            QProcess vesk;
            ASSERT_NO_FATAL_FAILURE(quitting::startOn(x, screen, vesk));
            ASSERT_NO_FATAL_FAILURE(quitting::dragWithShortcut(x, capture.keys, quitting::draggedArea(screen.size), capture.selector));
            QThread::msleep(300);
            ASSERT_NO_FATAL_FAILURE(quitting::quitBySystem(vesk));
            EXPECT_TRUE(x.library().isEmpty());
        }
    }
}

// Let go of, or confirmed in the all-in-one overlay, 0.3 s before the quit, on the large screen before the selector
// has even heard of it: the area is captured and saved, for text its text read and for a scrolling capture its
// first screen taken, before Vesk ends.
TEST(Quit, AnAreaLetGoOfOrConfirmedJustBeforeIsCapturedAndSavedFirst)
{
    using quitting::allInOne;
    const struct {
        const char* name;
        QString keys;
        QString selector;
        // What confirms the area once the button is up.
        QStringList confirm;
        QString title;
    } captures[] = {{"area", QStringLiteral("ctrl+shift+super+4"), quitting::areaSelector, {}, QStringLiteral("Screenshot")},
                    {"text", QStringLiteral("ctrl+shift+super+2"), quitting::areaSelector, {}, QStringLiteral("Text capture")},
                    // Its first screen, as a quit saves a scrolling capture.
                    {"scrolling", QStringLiteral("ctrl+shift+super+6"), quitting::areaSelector, {},
                     QStringLiteral("Scrolling capture")},
                    {"all-in-one screenshot", QStringLiteral("ctrl+shift+super+1"), allInOne, {QStringLiteral("Return")},
                     QStringLiteral("Screenshot")},
                    {"all-in-one text", QStringLiteral("ctrl+shift+super+1"), allInOne,
                     {QStringLiteral("t"), QStringLiteral("Return")}, QStringLiteral("Text capture")}};
    for (const quitting::Screen& screen : quitting::screens) {
        for (const auto& capture : captures) {
            SCOPED_TRACE(screen.name + (std::string(" ") + capture.name));
            XvfbSession x(screen.size);
            QProcess vesk;
            ASSERT_NO_FATAL_FAILURE(quitting::startOn(x, screen, vesk));
            const QRect area = quitting::draggedArea(screen.size);
            ASSERT_NO_FATAL_FAILURE(quitting::dragWithShortcut(x, capture.keys, area, capture.selector));
            ASSERT_TRUE(quitting::pointerOrKeys(x, {QStringLiteral("mouseup"), QStringLiteral("1")}));
            for (const QString& key : capture.confirm) ASSERT_TRUE(quitting::pointerOrKeys(x, {QStringLiteral("key"), key}));
            QThread::msleep(300);
            ASSERT_NO_FATAL_FAILURE(quitting::quitBySystem(vesk));
            const QList<vesk::CaptureItem> items = x.library();
            ASSERT_EQ(items.size(), 1) << "the area chosen was lost";
            EXPECT_EQ(items[0].title, capture.title);
            EXPECT_EQ(QImage(QDir(x.libraryFolder()).filePath(items[0].filename)).size(), area.size());
        }
    }
}

// A capture's text waits for idle cores, which a load on Vesk's core never leaves it: the quit does not wait for
// the text, and the capture copied still goes to the clipboard manager.
TEST(Quit, TheLastCopyGoesToTheClipboardManagerWhileTextWaits)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    vesk::test::ClipboardManager manager(x.display());
    ASSERT_TRUE(manager.isRunning());
    const QString cores = vesk::test::ownCores(1);
    const vesk::test::CpuLoad load(cores, 2);
    ASSERT_TRUE(load.running());
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk, {}, std::nullopt, cores));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));

    ASSERT_TRUE(quitting::pointerOrKeys(x, {QStringLiteral("key"), QStringLiteral("ctrl+shift+super+3")}));
    ASSERT_TRUE(vesk::test::waitUntil([&] { return x.library().size() == 1; }, vesk::test::withoutDeadline));
    ASSERT_NO_FATAL_FAILURE(quitting::quitBySystem(vesk));
    ASSERT_TRUE(load.running()) << "the load ended before the quit";

    const vesk::test::ClipboardManager::Outcome outcome = manager.finish();
    EXPECT_EQ(outcome.asked, QByteArray("SAVE_TARGETS")) << "the clipboard manager was not asked to keep the clipboard";
    QFile stored(QDir(x.libraryFolder()).filePath(x.library().first().filename));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_TRUE(outcome.saved.picture == stored.readAll()) << outcome.saved.refusal.toStdString();
}

// The status menu, opened 0.4 s after the second of two display presses on the large screen, stays open while the
// captures end under it, and its Quit ends Vesk as SIGTERM does, each capture kept.
TEST(Quit, TheTraysQuitDuringDisplayCapturesKeepsThemAndEndsVesk)
{
    XvfbSession x(QStringLiteral("7680x4320x24"));
    ASSERT_TRUE(x.isRunning());
    QProcess tray;
    tray.setProcessEnvironment(x.environment());
    vesk::test::startWithTest(tray, QStringLiteral("trayer"),
                              {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                               QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                               QStringLiteral("200"), QStringLiteral("--height"), QStringLiteral("24")});
    ASSERT_TRUE(tray.waitForStarted(vesk::test::withoutDeadline));
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));
    std::optional<QRect> icon;
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        return (icon = quitting::inTrayCorner(x, [](const QRect& frame) { return frame.height() <= 32; })).has_value();
    }, vesk::test::withoutDeadline)) << "no icon in the tray";

    const QStringList display{QStringLiteral("key"), QStringLiteral("ctrl+shift+super+3")};
    ASSERT_TRUE(quitting::pointerOrKeys(x, display));
    QThread::msleep(500);
    ASSERT_TRUE(quitting::pointerOrKeys(x, display));
    QThread::msleep(400);
    const QPoint onIcon = icon->center();
    ASSERT_TRUE(quitting::pointerOrKeys(x, {QStringLiteral("mousemove"), QString::number(onIcon.x()), QString::number(onIcon.y())}));
    ASSERT_TRUE(quitting::pointerOrKeys(x, {QStringLiteral("click"), QStringLiteral("1")}));
    const auto menuOpen = [&] {
        return quitting::inTrayCorner(x, [](const QRect& frame) { return frame.height() > 100; }).has_value();
    };
    ASSERT_TRUE(vesk::test::waitUntil(menuOpen, vesk::test::withoutDeadline)) << "the status menu did not open";
    // The captures end under the open menu and bring their windows back (the library, an editor) within a moment.
    ASSERT_TRUE(vesk::test::waitUntil([&] { return x.library().size() == 2; }, vesk::test::withoutDeadline));
    QThread::msleep(1500);
    ASSERT_TRUE(menuOpen()) << "the status menu closed under the pointer";
    // Its last row, with the keyboard the menu holds.
    ASSERT_TRUE(quitting::pointerOrKeys(x, {QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")}));

    ASSERT_TRUE(vesk::test::ended(vesk)) << "the tray's Quit did not end Vesk";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    const QList<vesk::CaptureItem> items = x.library();
    ASSERT_EQ(items.size(), 2) << "every capture pressed is kept";
    for (const vesk::CaptureItem& item : items) EXPECT_EQ(QSize(item.width, item.height), QSize(7680, 4320));
    tray.terminate();
    tray.waitForFinished(5000);
}
