// Vesk's windows in their layers, with the real vesk under a private Xvfb, with openbox and without a window
// manager: pins above other programs' windows and click-through as they were left, Vesk's dialogs above its
// panels.
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/SavedPin.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include <optional>

using vesk::test::waitUntil;
using vesk::test::XvfbSession;

namespace {

// Compares where windows lie in the X server's stack, found by title and ranked with
// stackingIndex. Each test runs twice, once with openbox and once on the bare server. The fixture
// holds the session, Vesk and one other program; saved pins and settings are written before Vesk
// starts, since the tests look for their effect from its start on. Windows are mapped, moved and
// restacked some time after the request, so most checks poll with waitUntil instead of looking
// once.
constexpr int screenHeight = 1080;

class WindowLayers : public testing::TestWithParam<bool> {
protected:
    // The window manager comes up before any window does. A fatal failure here skips the test
    // body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        if (managed()) {
            ASSERT_TRUE(x.startWindowManager()) << "openbox did not start";
        }
    }

    void TearDown() override
    {
        // Runs after failed tests too, so either process may never have started; such a one is
        // NotRunning and is skipped. The others get 15 seconds to obey SIGTERM before they are
        // killed, and the last wait collects a killed one.
        for (QProcess* process : {&vesk, &other}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(15000)) process->kill();
            process->waitForFinished(5000);
        }
    }

    bool managed() const { return GetParam(); }

    std::optional<QString> xdotool(const QStringList& arguments) const { return x.run(QStringLiteral("xdotool"), arguments); }

    // Only the error channel is forwarded to the test's own output; standard output stays readable
    // through the member, which the click test relies on. A failed ASSERT leaves just this helper,
    // not the calling test, so callers go on to check that the program's window appeared.
    void startOther(const QString& program, const QStringList& arguments = {})
    {
        other.setProcessEnvironment(x.environment());
        other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vesk::test::startWithTest(other, program, arguments);
        ASSERT_TRUE(other.waitForStarted(vesk::test::withoutDeadline));
    }

    // The shown window with that name (the first of several).
    std::optional<QString> shown(const QString& name) const { return x.waitForWindow(name); }

    // Call it before startVesk. The file is closed, and so flushed, when the QFile goes out of
    // scope, so the JSON is complete on disk by the time the helper returns.
    void writeSettings(const QByteArray& json) const
    {
        const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile settings(folder + QStringLiteral("/defaults.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(json);
    }

    // Declared before the two processes and therefore destroyed after them: the display outlives
    // the programs that use it.
    XvfbSession x;
    QProcess vesk;
    QProcess other;
};

// Clear of the library window, which opens in the middle of the screen.
const QRect pinPlace(1620, 80, 280, 180);

TEST_P(WindowLayers, APinLeftLockedLetsClicksThroughFromTheFirstStart)
{
    // The trailing true saves the pin locked; the pin of the next test leaves it out. An empty
    // result means that nothing was saved.
    ASSERT_FALSE(vesk::test::savePin(x, QStringLiteral("Locked note"), pinPlace, screenHeight, QColor(0xd0, 0x30, 0x90), true)
                     .isEmpty());
    startOther(vesk::test::builtProgram(QStringLiteral("click_target")));
    ASSERT_TRUE(shown(QStringLiteral("^Vesk click target$")));
    ASSERT_TRUE(x.startVesk(vesk));
    const std::optional<QString> pin = shown(QStringLiteral("^Locked note$"));
    ASSERT_TRUE(pin) << "the saved pin did not come back";
    // A window can be mapped before it reaches its final place, so the geometry is polled. The
    // click below is aimed at pinPlace and would miss a pin that lies elsewhere.
    ASSERT_TRUE(waitUntil([&] { return x.windowGeometry(*pin) == pinPlace; })) << "the pin is not where it was left";
    const std::optional<QString> target = shown(QStringLiteral("^Vesk click target$"));
    ASSERT_TRUE(target);
    // Above the other program's window, so the click really meets the pin first.
    ASSERT_TRUE(waitUntil([&] { return x.stackingIndex(*pin) > x.stackingIndex(*target); }));

    // A window manager learns that the pin lets clicks through only once it handles the pin's notice: the
    // click waits until the server would give the pointer to the window under the pin, as a user's would.
    const QPoint centre = pinPlace.center();
    xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())});
    // Gives the stacking place of the window the server reports under the pointer. With --shell
    // xdotool prints one NAME=value per line, and mid(7) cuts off the seven characters of
    // "WINDOW=" to leave the id. If xdotool fails there is no such line and the result is empty.
    const auto underPointer = [&]() -> std::optional<int> {
        const QStringList location =
            xdotool({QStringLiteral("getmouselocation"), QStringLiteral("--shell")}).value_or(QString()).split(QLatin1Char('\n'));
        for (const QString& line : location) {
            if (line.startsWith(QStringLiteral("WINDOW="))) return x.stackingIndex(line.mid(7));
        }
        return std::nullopt;
    };
    EXPECT_TRUE(waitUntil([&] { return underPointer() == x.stackingIndex(*target); }))
        << "the pointer over the locked pin is not over the window under it";
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // The click target reports a press on its standard output, so silence for 30 seconds means the
    // press went elsewhere.
    ASSERT_TRUE(other.waitForReadyRead(30000)) << "the click stopped at the locked pin";
    // QRect's right and bottom edges are inclusive: x runs from 1620 to 1899 and y from 80 to 259,
    // so the centre rounds down to 1759,169 and the expected line starts with "PRESSED 1759 169".
    EXPECT_TRUE(other.readAllStandardOutput().startsWith("PRESSED " + QByteArray::number(centre.x()) + ' '
                                                          + QByteArray::number(centre.y())));
}

TEST_P(WindowLayers, PinsStayAboveAWindowRaisedAfterThem)
{
    ASSERT_FALSE(vesk::test::savePin(x, QStringLiteral("Open note"), pinPlace, screenHeight, QColor(0x30, 0x90, 0xd0)).isEmpty());
    ASSERT_TRUE(x.startVesk(vesk));
    const std::optional<QString> pin = shown(QStringLiteral("^Open note$"));
    ASSERT_TRUE(pin);
    const std::optional<QString> library = shown(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library);

    // Another program's window opens over the pin, then Vesk's own library is raised.
    startOther(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Other program"), QStringLiteral("-geometry"),
                                         QStringLiteral("300x40+0+0")});
    // xterm counts its geometry in character cells, not pixels: with cells 6 pixels wide, 300
    // columns make 1800 pixels, which passes the pin's left edge at 1620.
    const std::optional<QString> target = shown(QStringLiteral("^Other program$"));
    ASSERT_TRUE(target);
    EXPECT_TRUE(waitUntil([&] { return x.stackingIndex(*pin) > x.stackingIndex(*target); }))
        << "the pin went under a window opened after it";
    // Two separate requests: windowraise restacks the window directly, while windowactivate asks
    // the window manager and fails where there is none. The results are ignored because only the
    // final order counts.
    xdotool({QStringLiteral("windowraise"), *library});
    xdotool({QStringLiteral("windowactivate"), *library});
    EXPECT_TRUE(waitUntil([&] { return x.stackingIndex(*pin) > x.stackingIndex(*library); }))
        << "the pin went under the raised library";
}

TEST_P(WindowLayers, TheWindowPickerStaysAboveAWindowClickedWhileItIsOpen)
{
    startOther(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Other program"), QStringLiteral("-geometry"),
                                         QStringLiteral("120x50+0+0")});
    const std::optional<QString> target = shown(QStringLiteral("^Other program$"));
    ASSERT_TRUE(target);
    ASSERT_TRUE(x.startVesk(vesk));
    const std::optional<QString> library = shown(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library);
    // The key goes to whichever window has the focus, so the library must have it first; --sync
    // waits until it does.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *library});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+5")});
    const std::optional<QString> picker = shown(QStringLiteral("^Capture a window$"));
    ASSERT_TRUE(picker) << "Ctrl+5 opened no window picker";
    // The picker has to be on top before the click, or the check after it would say nothing about
    // the click.
    ASSERT_TRUE(waitUntil([&] { return x.stackingIndex(*picker) > x.stackingIndex(*target); }));

    // A click on the other program's window, beside the picker: a window manager raises what is clicked.
    const QRect other = x.windowGeometry(*target).value_or(QRect());
    // From here on "other" is the xterm's rectangle and hides the fixture's process of that name.
    // The point lies 20 pixels inside its bottom-left corner, away from the picker.
    xdotool({QStringLiteral("mousemove"), QString::number(other.left() + 20), QString::number(other.bottom() - 20),
             QStringLiteral("click"), QStringLiteral("1")});
    // On the bare server a click moves no focus, so only the managed run can wait for it. That
    // wait also shows that openbox has acted on the click before the order is checked.
    if (managed()) {
        ASSERT_TRUE(waitUntil([&] { return xdotool({QStringLiteral("getwindowfocus")}).value_or(QString()).trimmed() == *target; }))
            << "the click did not reach the other program";
    }
    // Looked at once, not polled: a poll would also pass if the picker went under and came back
    // later.
    EXPECT_EQ(x.stackingIndex(*picker) > x.stackingIndex(*target), true) << "the picker went under the clicked window";
    const QString hints =
        x.run(QStringLiteral("xprop"), {QStringLiteral("-id"), *picker, QStringLiteral("_NET_WM_STATE")}).value_or(QString());
    // This state is a request to a window manager; on the bare server the stacking order alone is
    // checked.
    if (managed()) {
        EXPECT_TRUE(hints.contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << hints.toStdString();
    }
}

TEST_P(WindowLayers, ADialogFromQuickAccessOpensAboveThePanel)
{
    // With the editor turned off, the capture made by Ctrl+3 shows up in the recent-captures
    // panel, which this test needs.
    writeSettings(R"({"openEditor":false,"autoCopy":false})");
    ASSERT_TRUE(x.startVesk(vesk));
    const std::optional<QString> library = shown(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library);
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *library});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+3")});
    const std::optional<QString> panel = shown(QStringLiteral("^Vesk · Recent captures$"));
    ASSERT_TRUE(panel) << "no recent-captures panel";

    // Moves the focus from the library to the panel, so that Ctrl+S acts on the capture shown
    // there.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *panel});
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s")});
    const std::optional<QString> dialog = shown(QStringLiteral("^Save screenshot$"));
    ASSERT_TRUE(dialog) << "Ctrl+S in the panel opened no save dialog";
    EXPECT_TRUE(waitUntil([&] { return x.stackingIndex(*dialog) > x.stackingIndex(*panel); }))
        << "the dialog opened under the panel";
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

// Bool() yields false and true, and the name becomes the end of each test's name, so a failure
// tells which run it came from. The two names must differ and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, WindowLayers, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "openbox" : "none"; });

} // namespace
