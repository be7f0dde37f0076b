// Pins of the real vesk binary under a private Xvfb: pinning from the editor, surviving a restart, a locked
// pin letting clicks through to the window below, and a pin on the second of two scaled monitors.
#include "pins/PinSession.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/SavedPin.h"
#include "support/SlowFramingWindowManager.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

constexpr int screenHeight = 1080;

std::optional<vesk::PinSession> pinLayout(const XvfbSession& x)
{
    QFile index(QDir(x.environment().value(QStringLiteral("XDG_DATA_HOME"))).filePath(QStringLiteral("Vesk/Pins/pins.json")));
    if (!index.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        return vesk::PinSession::fromJson(index.readAll());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}


// The shown window with that name and exactly that frame (a pin shares its title with its editor).
std::optional<QString> windowAt(const XvfbSession& x, const QString& name, const QRect& frame)
{
    std::optional<QString> found;
    waitUntil([&] {
        const std::optional<QString> ids = x.run(
            QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name});
        for (const QString& id : ids.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (x.windowGeometry(id) == frame) found = id;
        }
        return found.has_value();
    });
    return found;
}

// The pin's frame in X's top-left screen space.
QRect onScreen(const QRectF& frame)
{
    return QRect(qRound(frame.x()), qRound(screenHeight - (frame.y() + frame.height())), qRound(frame.width()),
                 qRound(frame.height()));
}

void start(QProcess& process, const XvfbSession& x, const QString& program, const QStringList& arguments,
           QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
{
    process.setProcessEnvironment(x.environment());
    process.setProcessChannelMode(channels);
    vesk::test::startWithTest(process, vesk::test::builtProgram(program), arguments);
    ASSERT_TRUE(process.waitForStarted(vesk::test::withoutDeadline));
}

void xdotool(const XvfbSession& x, const QStringList& arguments)
{
    x.run(QStringLiteral("xdotool"), arguments);
}

// The centre of the editor's More button in window coordinates, where the widget dump lays the editor out
// with the same fonts and style.
std::optional<QPoint> moreButtonCentre()
{
    QProcess dump;
    vesk::test::startBuiltProgram(dump, QStringLiteral("widget_dump"), {QStringLiteral("editor"), QStringLiteral("--seed"), QStringLiteral("1")});
    if (!dump.waitForFinished(60000) || dump.exitCode() != 0) return std::nullopt;
    for (const QByteArray& line : dump.readAllStandardOutput().split('\n')) {
        const QJsonObject widget = QJsonDocument::fromJson(line).object();
        if (widget.value(QStringLiteral("path")).toString() != QLatin1String("editor/editorView/markupToolbar/more")) continue;
        const QJsonArray frame = widget.value(QStringLiteral("geometry")).toArray();
        return QPoint(frame[0].toInt() + frame[2].toInt() / 2, frame[1].toInt() + frame[3].toInt() / 2);
    }
    return std::nullopt;
}

// The shown window of Vesk exactly that wide: a popover has no name to search by.
std::optional<QRect> windowOfWidth(const XvfbSession& x, int width)
{
    std::optional<QRect> found;
    waitUntil([&] {
        const std::optional<QString> ids = x.run(
            QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--classname"), QStringLiteral(".")});
        for (const QString& id : ids.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (const std::optional<QRect> frame = x.windowGeometry(id); frame && frame->width() == width) found = frame;
        }
        return found.has_value();
    });
    return found;
}

// Splits the session's screen, twice as wide as it is high, into two side-by-side monitors as a graphics
// card with two outputs shows them: RandR's output covers the left half (the primary monitor) and a second
// RandR monitor the right half. The pointer stays on the left one: no output shows the right half.
bool splitIntoTwoMonitors(const XvfbSession& x, const QSize& monitor)
{
    const QString width = QString::number(monitor.width());
    const QString height = QString::number(monitor.height());
    const QString mode = width + QLatin1Char('x') + height;
    const QList<QStringList> steps = {
        {QStringLiteral("--newmode"), mode, QStringLiteral("60"), width, width, width, width, height, height, height, height},
        {QStringLiteral("--addmode"), QStringLiteral("screen"), mode},
        {QStringLiteral("--fb"), QString::number(2 * monitor.width()) + QLatin1Char('x') + height, QStringLiteral("--output"),
         QStringLiteral("screen"), QStringLiteral("--mode"), mode, QStringLiteral("--pos"), QStringLiteral("0x0"), QStringLiteral("--primary")},
        {QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"), QStringLiteral("%1/300x%2/190+%1+0").arg(width, height), QStringLiteral("none")},
    };
    for (const QStringList& step : steps) {
        if (!x.run(QStringLiteral("xrandr"), step)) return false;
    }
    const std::optional<QString> monitors = x.run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")});
    return monitors && monitors->startsWith(QStringLiteral("Monitors: 2"));
}

} // namespace

TEST(Pins, APinFromTheEditorComesBackAfterARestartAndLetsClicksThroughWhenLocked)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    const QString title = QStringLiteral("^Vesk test canvas$");
    QProcess vesk;
    start(vesk, x, QStringLiteral("vesk"), {QStringLiteral("--smoke-fixture")});
    const std::optional<QString> editor = x.waitForWindow(title);
    ASSERT_TRUE(editor);
    const std::optional<QRect> editorFrame = x.windowGeometry(*editor);
    ASSERT_TRUE(editorFrame);

    // "Pin above windows" is the last row of the toolbar's More popover, 225 wide with 10 of padding.
    const std::optional<QPoint> more = moreButtonCentre();
    ASSERT_TRUE(more) << "the widget dump has no More button";
    xdotool(x, {QStringLiteral("mousemove"), QString::number(editorFrame->x() + more->x()),
                QString::number(editorFrame->y() + more->y()), QStringLiteral("click"), QStringLiteral("1")});
    const std::optional<QRect> popover = windowOfWidth(x, 225);
    ASSERT_TRUE(popover) << "the More popover did not open";
    xdotool(x, {QStringLiteral("mousemove"), QString::number(popover->x() + 60),
                QString::number(popover->y() + popover->height() - 10 - 17), QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return pinLayout(x) && pinLayout(x)->pins.size() == 1; })) << "no pin was saved";
    const vesk::PinnedCapture pinned = pinLayout(x)->pins.first();
    EXPECT_EQ(pinned.width, 1200);
    EXPECT_EQ(pinned.height, 760);
    EXPECT_EQ(pinned.frame.size(), QSizeF(600, 380)) << "the capture's proportions within the pin size limit";
    const QRect frame = onScreen(pinned.frame);
    const std::optional<QString> pinWindow = windowAt(x, title, frame);
    ASSERT_TRUE(pinWindow) << "no pin window with the pin's frame";
    const std::optional<QString> state =
        x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), *pinWindow, QStringLiteral("_NET_WM_STATE"), QStringLiteral("_NET_WM_DESKTOP")});
    EXPECT_TRUE(state.value_or(QString()).contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state.value_or(QString()).toStdString();
    EXPECT_TRUE(state.value_or(QString()).contains(QStringLiteral("4294967295"))) << "on every desktop";

    // The new pin has the focus: give it back to the editor, then quit.
    xdotool(x, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), *editor});
    xdotool(x, {QStringLiteral("key"), QStringLiteral("ctrl+q")});
    ASSERT_TRUE(vesk::test::ended(vesk)) << "Ctrl+Q did not quit";

    QProcess again;
    start(again, x, QStringLiteral("vesk"), {});
    const std::optional<QString> restored = windowAt(x, title, frame);
    ASSERT_TRUE(restored) << "the pin did not come back at the same place";

    QProcess target;
    start(target, x, QStringLiteral("click_target"), {}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk click target$")));
    xdotool(x, {QStringLiteral("windowraise"), *restored});
    // The clicks land on different points, so the target's report tells them apart.
    const QPoint first = frame.center();
    const QPoint second = first + QPoint(2, 1);
    const auto clickAt = [&](QPoint at) {
        xdotool(x, {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    };
    clickAt(first);

    xdotool(x, {QStringLiteral("windowfocus"), QStringLiteral("--sync"), *restored});
    xdotool(x, {QStringLiteral("key"), QStringLiteral("ctrl+l")});
    ASSERT_TRUE(waitUntil([&] { return pinLayout(x) && pinLayout(x)->pins.value(0).locked; })) << "Ctrl+L did not lock";

    clickAt(second);
    while (!target.canReadLine() && target.waitForReadyRead(vesk::test::withoutDeadline)) {}
    ASSERT_TRUE(target.canReadLine()) << "the click did not pass through the locked pin";
    // Presses are reported in the order they came, so the first click had its turn before this line.
    EXPECT_EQ(target.readLine().trimmed().toStdString(),
              "PRESSED " + std::to_string(second.x()) + ' ' + std::to_string(second.y()))
        << "the unlocked pin should have taken the first click";

    target.kill();
    target.waitForFinished(5000);
    again.terminate();
    EXPECT_TRUE(vesk::test::ended(again));
}

TEST(Pins, APinRestoredWhileTheWindowManagerStillFramesItKeepsItsPlace)
{
    // On the second of two scaled monitors, as in the test below. Qt asks the server where the window is while
    // its frame still waits at the corner: it learns (0, 0), on the first monitor.
    XvfbSession x(QStringLiteral("2560x800x24"));
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(splitIntoTwoMonitors(x, QSize(1280, 800))) << "xrandr could not make two monitors";
    vesk::test::SlowFramingWindowManager windowManager(x, std::chrono::milliseconds(500));
    ASSERT_TRUE(windowManager.isRunning());
    const QString title = QStringLiteral("Framed pin");
    ASSERT_FALSE(vesk::test::savePin(x, title, QRect(1480, 100, 200, 120), 400, Qt::darkCyan).isEmpty());
    QProcessEnvironment scaled = x.environment();
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk, {}, scaled));
    const QRect place(1680, 200, 400, 240);
    ASSERT_TRUE(windowAt(x, QStringLiteral("^Framed pin$"), place)) << "the pin did not show at its place";
    // Drawn: Vesk has handled the window coming on the screen.
    EXPECT_TRUE(waitUntil([&] { return x.grab(QRect(place.center(), QSize(1, 1))).pixelColor(0, 0) == QColor(Qt::darkCyan); }));
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    ASSERT_TRUE(pinLayout(x));
    EXPECT_EQ(pinLayout(x)->pins.value(0).frame, QRectF(1480, 180, 200, 120)) << "the pin's place changed while it was framed";
}

TEST(Pins, APinMovedOntoTheSecondOfTwoScaledMonitorsStaysThereAndComesBackThereFittedToIt)
{
    // Two 1280 × 800 monitors at twice the scale: 640 × 400 points each, the second one starting at 1280
    // points as Qt keeps a monitor's own origin.
    XvfbSession x(QStringLiteral("2560x800x24"));
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(splitIntoTwoMonitors(x, QSize(1280, 800))) << "xrandr could not make two monitors";
    ASSERT_TRUE(x.startWindowManager());
    const QString title = QStringLiteral("Scaled pin");
    ASSERT_FALSE(vesk::test::savePin(x, title, QRect(100, 100, 200, 120), 400, Qt::darkCyan).isEmpty());
    QProcessEnvironment scaled = x.environment();
    scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    const QString name = QStringLiteral("^Scaled pin$");

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk, {}, scaled));
    const std::optional<QString> pin = windowAt(x, name, QRect(200, 200, 400, 240));
    ASSERT_TRUE(pin) << "the pin did not show on the first monitor";
    // The window system tells such a move in the first monitor's points before it tells the monitor change.
    const QRect onSecond(1680, 200, 400, 240);
    xdotool(x, {QStringLiteral("windowmove"), *pin, QString::number(onSecond.x()), QString::number(onSecond.y())});
    const QRectF saved(1480, 180, 200, 120);
    ASSERT_TRUE(waitUntil([&] { return pinLayout(x) && pinLayout(x)->pins.value(0).frame == saved; }))
        << "the move onto the second monitor was not kept";
    EXPECT_FALSE(pinLayout(x)->pins.value(0).displayID.isEmpty());
    EXPECT_EQ(x.windowGeometry(*pin), onSecond) << "the pin left the monitor it was moved to";
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));

    QProcess again;
    ASSERT_TRUE(x.startVesk(again, {}, scaled));
    EXPECT_TRUE(windowAt(x, name, onSecond)) << "the pin did not come back at the same place";
    again.terminate();
    ASSERT_TRUE(vesk::test::ended(again));
    ASSERT_TRUE(pinLayout(x));
    EXPECT_EQ(pinLayout(x)->pins.value(0).frame, saved) << "the pin moved while it came back";

    // The second monitor shrinks to 640 × 400 (320 × 200 points): the pin comes back on it, moved just inside.
    ASSERT_TRUE(x.run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("RIGHT")}));
    ASSERT_TRUE(x.run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"),
                                                 QStringLiteral("640/150x400/95+1280+0"), QStringLiteral("none")}));
    QProcess shrunk;
    ASSERT_TRUE(x.startVesk(shrunk, {}, scaled));
    EXPECT_TRUE(windowAt(x, name, QRect(1520, 160, 400, 240))) << "the pin was not fitted to its smaller monitor";
    shrunk.terminate();
    EXPECT_TRUE(vesk::test::ended(shrunk));
}
