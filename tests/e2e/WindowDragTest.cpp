// Vesk's frameless floating windows under a window manager, which moves them for Vesk: a drag on the
// background moves the window and ends with the button; a tap or a double click (press and release at once,
// as a touchpad sends them) starts no move, and the next key still reaches the window.
#include "support/ChildProcess.h"
#include "support/SavedPin.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

// One kind of floating window: how a session gets it on the screen, and where its background can be grabbed.
struct FloatingWindow {
    const char* name;
    QString title;
    // Leaves what the window needs in the session's folders before Vesk starts.
    std::function<bool(const XvfbSession&)> prepare;
    // Keys typed into the library that bring the window up, if Vesk does not show it at the start.
    QString shownBy;
    // A spot on the window's background, clear of its controls.
    QPoint spot;
    // A key that hides the window once it reaches it.
    QString hidingKey;
};

void PrintTo(const FloatingWindow& window, std::ostream* out)
{
    *out << window.name;
}

const QList<FloatingWindow>& floatingWindows()
{
    static const QList<FloatingWindow> windows = {
        // The recent-captures panel of a display capture, in its bottom-right corner; its left margin.
        {"QuickAccess", QStringLiteral("^Vesk · Recent captures$"),
         [](const XvfbSession& x) {
             const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
             QFile settings(folder + QStringLiteral("/defaults.json"));
             return QDir().mkpath(folder) && settings.open(QIODevice::WriteOnly) && settings.write(R"({"openEditor":false})") > 0;
         },
         QStringLiteral("ctrl+3"), QPoint(8, 200), QStringLiteral("Escape")},
        // A pin restored at the start; the middle of its picture (its title above, its bar below).
        {"Pin", QStringLiteral("^Dragged pin$"),
         [](const XvfbSession& x) {
             return !vesk::test::savePin(x, QStringLiteral("Dragged pin"), QRect(600, 360, 400, 300), 800, Qt::darkCyan).isEmpty();
         },
         QString(), QPoint(200, 150), QStringLiteral("Escape")},
    };
    return windows;
}

class WindowDrag : public testing::TestWithParam<FloatingWindow> {
protected:
    // The window manager first: one that starts later takes Vesk's windows off the screen for a moment.
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        ASSERT_TRUE(GetParam().prepare(x));
        ASSERT_TRUE(x.startVesk(vesk));
        const std::optional<QString> library = x.waitForWindow(QStringLiteral("^Vesk$"));
        ASSERT_TRUE(library);
        if (!GetParam().shownBy.isEmpty()) keysTo(*library, GetParam().shownBy);
        const std::optional<QString> found = x.waitForWindow(GetParam().title);
        ASSERT_TRUE(found) << "the window did not show";
        window = *found;
    }

    void TearDown() override
    {
        vesk.terminate();
        EXPECT_TRUE(vesk::test::ended(vesk));
    }

    std::optional<QString> xdotool(const QStringList& arguments) const { return x.run(QStringLiteral("xdotool"), arguments); }

    void keysTo(const QString& target, const QString& keys) const
    {
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), target});
        xdotool({QStringLiteral("key"), keys});
    }

    bool shown() const
    {
        const std::optional<QString> ids =
            xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), GetParam().title});
        return ids && !ids->trimmed().isEmpty();
    }

    // Where the window is once it has stopped moving.
    std::optional<QRect> settled() const
    {
        std::optional<QRect> last;
        waitUntil([&] {
            const std::optional<QRect> now = x.windowGeometry(window);
            const bool still = now && now == last;
            last = now;
            return still;
        });
        return last;
    }

    // xdotool's pointer steps, one after another.
    void pointer(const QStringList& steps) const { ASSERT_TRUE(xdotool(steps)); }
    static QStringList moveTo(QPoint point) { return {QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())}; }

    XvfbSession x{QStringLiteral("1280x800x24")};
    QProcess vesk;
    QString window;
};

TEST_P(WindowDrag, ADragMovesTheWindowAndATapOrDoubleClickLeavesItWhereItIs)
{
    const std::optional<QRect> placed = settled();
    ASSERT_TRUE(placed);
    const QPoint grabbed = placed->topLeft() + GetParam().spot;
    pointer(moveTo(grabbed) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")});
    // The hand sweeps to and fro until the window has come along. A window manager moves a window from where
    // the pointer is when the move starts; on a busy machine that can be the end of a single sweep.
    int step = 0;
    std::optional<QRect> moved;
    EXPECT_TRUE(waitUntil([&] {
        const int phase = step++ % 20;
        pointer(moveTo(grabbed - QPoint(30, 24) * (phase < 10 ? phase + 1 : 20 - phase)));
        moved = x.windowGeometry(window);
        return moved && (moved->topLeft() - placed->topLeft()).manhattanLength() >= 150;
    }, 60000)) << "a drag did not move the window";
    pointer({QStringLiteral("mouseup"), QStringLiteral("1")});
    moved = settled();
    ASSERT_TRUE(moved);
    pointer(moveTo(grabbed));
    EXPECT_FALSE(waitUntil([&] { return x.windowGeometry(window) != moved; }, 1000)) << "the window went on moving after the release";

    const QPoint spot = moved->topLeft() + GetParam().spot;
    for (const QStringList& gesture : {QStringList{QStringLiteral("click"), QStringLiteral("1")},
                                       QStringList{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                                   QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")}}) {
        SCOPED_TRACE(gesture.join(QLatin1Char(' ')).toStdString());
        pointer(moveTo(spot) + gesture);
        for (const QPoint step : {QPoint(100, 80), QPoint(200, 160), QPoint(250, 100)}) {
            QThread::msleep(100);
            pointer(moveTo(spot + step));
        }
        EXPECT_FALSE(waitUntil([&] { return x.windowGeometry(window) != moved; }, 1000)) << "the window followed the pointer";
    }
    keysTo(window, GetParam().hidingKey);
    EXPECT_TRUE(waitUntil([&] { return !shown(); })) << "the key did not reach the window after a tap";
}

INSTANTIATE_TEST_SUITE_P(Managed, WindowDrag, testing::ValuesIn(floatingWindows()),
                         [](const testing::TestParamInfo<FloatingWindow>& info) { return std::string(info.param.name); });

} // namespace
