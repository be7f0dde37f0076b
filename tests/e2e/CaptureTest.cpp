// Screenshots of the real X display through Vesk's screenshot controller, driven by xdotool: an area drag,
// a whole display, text in an area and in a focused terminal, and a window from the picker, each checked in the
// library folder.
#include "library/CaptureItem.h"
#include "support/ChildProcess.h"
#include "support/HelperProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;
using vesk::test::HelperProcess;

namespace {

class Capture : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
        harness = std::make_unique<HelperProcess>(x, QStringLiteral("capture_harness"));
        ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk harness$")).has_value());
    }

    bool xdotool(const QStringList& arguments) const { return x.run(QStringLiteral("xdotool"), arguments).has_value(); }

    QImage image(const vesk::CaptureItem& item) const { return QImage(QDir(x.libraryFolder()).filePath(item.filename)); }

    // Runs the mode and waits for the capture to end; the record it added.
    std::optional<vesk::CaptureItem> capture(const QString& mode, const std::function<void()>& during = {})
    {
        QStringList before;
        for (const auto& item : x.library()) before << item.idText();
        harness->send(mode);
        if (during) during();
        // Text recognition is slow on a loaded machine.
        if (harness->waitFor(QStringLiteral("IDLE"), 90000).isEmpty()) return std::nullopt;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            for (const auto& item : x.library()) {
                if (!before.contains(item.idText())) return item;
            }
            QThread::msleep(50);
        }
        return std::nullopt;
    }

    void dragOnSelector(QPoint from, QPoint to)
    {
        ASSERT_EQ(harness->waitFor(QStringLiteral("SELECTOR")), QStringLiteral("SELECTOR")) << harness->seen();
        const auto at = [](QPoint p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(from)));
        ASSERT_TRUE(xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at((from + to) / 2)));
        ASSERT_TRUE(xdotool(QStringList{QStringLiteral("mousemove")} + at(to)));
        ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    }

    XvfbSession x;
    std::unique_ptr<HelperProcess> harness;
};

TEST_F(Capture, AnAreaDragKeepsTheScreensPixelsThereAndLeavesVeskOut)
{
    // Two colours side by side under the area, and Vesk's own magenta window far away.
    HelperProcess colours(x, QStringLiteral("screen_fixture"),
                  {QStringLiteral("left;normal;#20a040;300,200,150,300"), QStringLiteral("right;normal;#2040c0;450,200,150,300")});
    ASSERT_EQ(colours.waitForReady(), QStringLiteral("ready"));

    const auto item = capture(QStringLiteral("area"), [&] { dragOnSelector(QPoint(350, 250), QPoint(550, 400)); });
    ASSERT_TRUE(item) << harness->seen();
    EXPECT_EQ(item->title, QStringLiteral("Screenshot"));
    EXPECT_EQ(item->width, 200);
    EXPECT_EQ(item->height, 150);
    const QImage png = image(*item);
    ASSERT_EQ(png.size(), QSize(200, 150));
    EXPECT_EQ(png.pixelColor(10, 10), QColor(QStringLiteral("#20a040")));
    EXPECT_EQ(png.pixelColor(190, 140), QColor(QStringLiteral("#2040c0")));

    // The same area again, without selecting.
    const auto again = capture(QStringLiteral("repeatArea"));
    ASSERT_TRUE(again) << harness->seen();
    EXPECT_EQ(image(*again), png);

    const auto whole = capture(QStringLiteral("display"));
    ASSERT_TRUE(whole) << harness->seen();
    EXPECT_EQ(whole->width, 1920);
    EXPECT_EQ(whole->height, 1080);
    const QImage screen = image(*whole);
    EXPECT_EQ(screen.pixelColor(320, 220), QColor(QStringLiteral("#20a040")));
    EXPECT_NE(screen.pixelColor(1600, 900), QColor(QStringLiteral("#ff00ff")));
}

TEST_F(Capture, AFrozenAreaIsCutFromTheStillsAndEscapeCancelsIt)
{
    HelperProcess colours(x, QStringLiteral("screen_fixture"), {QStringLiteral("block;normal;#c03020;400,300,300,200")});
    ASSERT_EQ(colours.waitForReady(), QStringLiteral("ready"));

    const auto item = capture(QStringLiteral("frozenArea"), [&] { dragOnSelector(QPoint(450, 350), QPoint(650, 450)); });
    ASSERT_TRUE(item) << harness->seen();
    EXPECT_EQ(item->title, QStringLiteral("Frozen screenshot"));
    const QImage png = image(*item);
    ASSERT_EQ(png.size(), QSize(200, 100));
    EXPECT_EQ(png.pixelColor(100, 50), QColor(QStringLiteral("#c03020")));

    harness->send(QStringLiteral("frozenArea"));
    ASSERT_EQ(harness->waitFor(QStringLiteral("SELECTOR")), QStringLiteral("SELECTOR")) << harness->seen();
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_EQ(harness->waitFor(QStringLiteral("STATUS Frozen")), QStringLiteral("STATUS Frozen capture cancelled."));
    EXPECT_FALSE(harness->waitFor(QStringLiteral("IDLE")).isEmpty());
    EXPECT_EQ(x.library().size(), 1);
}

TEST_F(Capture, TextInAnAreaGoesToTheClipboardAndItsOwnWindow)
{
    HelperProcess words(x, QStringLiteral("text_window"),
                {QStringLiteral("Words"), QStringLiteral("Vesk reads text"), QStringLiteral("200,200,700,200")});
    ASSERT_EQ(words.waitForReady(), QStringLiteral("ready"));

    const auto item = capture(QStringLiteral("text"), [&] { dragOnSelector(QPoint(210, 210), QPoint(890, 390)); });
    ASSERT_TRUE(item) << harness->seen();
    EXPECT_EQ(item->title, QStringLiteral("Text capture"));
    // Text recognition is slow on a loaded machine.
    EXPECT_EQ(harness->waitFor(QStringLiteral("STATUS Recognized"), 90000),
              QStringLiteral("STATUS Recognized text copied to clipboard.")) << harness->seen();
    // The harness hears of the clipboard's change from the X server, before the status or after it.
    EXPECT_TRUE(harness->waitForLine(QStringLiteral("CLIPBOARD Vesk reads text"))) << harness->seen();
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Recognized text$")).has_value());
}

TEST_F(Capture, TextOfAFocusedTerminalReadsLineByLine)
{
    QStringList lines;
    for (int n = 1; n <= 29; ++n) lines.append(QStringLiteral("Line %1 text").arg(n));
    // An 80 x 30 xterm in its own bitmap font and in a scalable one, with its solid block cursor at the start of
    // the row below the lines.
    for (const QStringList& font : {QStringList{}, QStringList{QStringLiteral("-fa"), QStringLiteral("DejaVu Sans Mono"),
                                                               QStringLiteral("-fs"), QStringLiteral("8")}}) {
        SCOPED_TRACE(font.join(QLatin1Char(' ')).toStdString());
        QProcess terminal;
        terminal.setProcessEnvironment(x.environment());
        vesk::test::startWithTest(terminal, QStringLiteral("xterm"),
                                  font + QStringList{QStringLiteral("-T"), QStringLiteral("Terminal lines"), QStringLiteral("-geometry"),
                                                     QStringLiteral("80x30+100+100"), QStringLiteral("-e"), QStringLiteral("sh"),
                                                     QStringLiteral("-c"),
                                                     QStringLiteral("for i in $(seq 1 29); do echo \"Line $i text\"; done; exec sleep 600")});
        const std::optional<QString> window = x.waitForWindow(QStringLiteral("^Terminal lines$"));
        ASSERT_TRUE(window);
        const std::optional<QRect> place = x.windowGeometry(*window);
        ASSERT_TRUE(place);
        ASSERT_TRUE(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *window}));
        ASSERT_TRUE(x.settles(*place, std::chrono::milliseconds(500), std::chrono::seconds(20)));

        const std::size_t before = harness->seen().size();
        const auto item = capture(QStringLiteral("text"), [&] { dragOnSelector(place->topLeft(), place->bottomRight()); });
        ASSERT_TRUE(item) << harness->seen();
        // Text recognition is slow on a loaded machine.
        ASSERT_EQ(harness->waitFor(QStringLiteral("STATUS Recognized"), 90000),
                  QStringLiteral("STATUS Recognized text copied to clipboard.")) << harness->seen().substr(before);
        // The harness shows the clipboard's lines on one.
        EXPECT_TRUE(harness->waitForLine(QStringLiteral("CLIPBOARD %1").arg(lines.join(QLatin1Char(' '))), 20000, before))
            << harness->seen().substr(before);
        terminal.kill();
        terminal.waitForFinished();
        ASSERT_TRUE(vesk::test::waitUntil([&] { return !x.waitForWindow(QStringLiteral("^Terminal lines$"), std::chrono::milliseconds(0)); }));
    }
}

TEST_F(Capture, ThePickerListsWindowsByTitleAndCapturesTheChosenOne)
{
    HelperProcess named(x, QStringLiteral("text_window"),
                {QStringLiteral("Picked window"), QStringLiteral("picked"), QStringLiteral("100,100,400,300")});
    HelperProcess nameless(x, QStringLiteral("text_window"),
                   {QStringLiteral("nameless probe"), QStringLiteral("nameless"), QStringLiteral("600,100,320,240")});
    ASSERT_EQ(named.waitForReady(), QStringLiteral("ready"));
    ASSERT_EQ(nameless.waitForReady(), QStringLiteral("ready"));
    const auto probe = x.waitForWindow(QStringLiteral("^nameless probe$"));
    ASSERT_TRUE(probe);
    ASSERT_TRUE(xdotool({QStringLiteral("set_window"), QStringLiteral("--name"), QString(), *probe}));

    const auto pick = [&](const QString& title) {
        return capture(QStringLiteral("window"), [&] {
            ASSERT_FALSE(harness->waitFor(QStringLiteral("PICKER")).isEmpty()) << harness->seen();
            harness->send(QStringLiteral("pick ") + title);
        });
    };
    const auto picked = pick(QStringLiteral("Picked window"));
    ASSERT_TRUE(picked) << harness->seen();
    EXPECT_TRUE(harness->seen().find("ROW Picked window") != std::string::npos);
    EXPECT_TRUE(harness->seen().find("ROW Vesk harness") == std::string::npos);
    EXPECT_EQ(picked->title, QStringLiteral("Picked window"));

    const auto untitled = pick(QStringLiteral("Untitled window"));
    ASSERT_TRUE(untitled) << harness->seen();
    EXPECT_EQ(untitled->title, QStringLiteral("Window capture"));
}

// The library's records once it holds at least `count` of them, or what it holds after 20 s.
QList<vesk::CaptureItem> waitForLibrary(const XvfbSession& x, qsizetype count)
{
    vesk::test::waitUntil([&] { return x.library().size() >= count; });
    return x.library();
}

// A window of another program, drawn by the screen fixture.
const QString otherWindow = QStringLiteral("other;normal;#d03060;0,0,600,400");

// Vesk with its library up beside the other program's window, which has the keyboard: a global shortcut then
// comes from elsewhere.
void startBesideAnotherProgram(const XvfbSession& x, HelperProcess& colours, QProcess& vesk)
{
    ASSERT_TRUE(x.isRunning());
    ASSERT_EQ(colours.waitForReady(), QStringLiteral("ready"));
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));
    const auto other = x.waitForWindow(QStringLiteral("^other$"));
    ASSERT_TRUE(other);
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), *other});
}

} // namespace

// The real Vesk: its Capture menu's key equivalents take an area and a whole display into the library.
TEST(CaptureApp, MenuKeysCaptureAnAreaAndTheDisplay)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    HelperProcess colours(x, QStringLiteral("screen_fixture"), {QStringLiteral("block;normal;#3060d0;200,500,400,300")});
    ASSERT_EQ(colours.waitForReady(), QStringLiteral("ready"));
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(window);
    const auto waitForRecords = [&](qsizetype count) { return waitForLibrary(x, count); };
    const auto press = [&](const QString& keys) {
        // Without a window manager the window takes the keyboard by being given the input focus.
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), *window});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), *window});
        x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
    };

    press(QStringLiteral("ctrl+3"));
    auto items = waitForRecords(1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Screenshot"));
    EXPECT_EQ(items[0].width, 1920);
    EXPECT_EQ(items[0].height, 1080);

    press(QStringLiteral("ctrl+4"));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Capture area$")));
    QThread::msleep(300);
    for (const QStringList& step : {QStringList{QStringLiteral("mousemove"), QStringLiteral("250"), QStringLiteral("550")},
                                    QStringList{QStringLiteral("mousedown"), QStringLiteral("1")},
                                    QStringList{QStringLiteral("mousemove"), QStringLiteral("350"), QStringLiteral("620")},
                                    QStringList{QStringLiteral("mousemove"), QStringLiteral("450"), QStringLiteral("700")},
                                    QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}}) {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), step));
    }
    items = waitForRecords(2);
    ASSERT_EQ(items.size(), 2);
    const auto area = std::find_if(items.cbegin(), items.cend(), [](const auto& item) { return item.width == 200; });
    ASSERT_NE(area, items.cend());
    EXPECT_EQ(area->height, 150);
    const QImage png(QDir(x.libraryFolder()).filePath(area->filename));
    ASSERT_EQ(png.size(), QSize(200, 150));
    EXPECT_EQ(png.pixelColor(100, 75), QColor(QStringLiteral("#3060d0")));

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
}

// The real Vesk: the global shortcut for a whole display works while another program has the keyboard.
TEST(CaptureApp, GlobalShortcutCapturesTheDisplayFromAnywhere)
{
    XvfbSession x;
    HelperProcess colours(x, QStringLiteral("screen_fixture"), {otherWindow});
    QProcess vesk;
    ASSERT_NO_FATAL_FAILURE(startBesideAnotherProgram(x, colours, vesk));

    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+super+3")}));
    const auto items = waitForLibrary(x, 1);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Screenshot"));
    EXPECT_EQ(QSize(items[0].width, items[0].height), QSize(1920, 1080));

    // Copied on its own, the capture is offered to other programs as the PNG in the library and as nothing Vesk
    // would have to make on its main thread, as a JPEG or BMP would be.
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        return x.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                               QStringLiteral("TARGETS"), QStringLiteral("-o")})
            .value_or(QString())
            .contains(QStringLiteral("image/png"));
    })) << "the capture was not copied";
    const QString targets = x.run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                                          QStringLiteral("TARGETS"), QStringLiteral("-o")})
                                .value_or(QString());
    EXPECT_FALSE(targets.contains(QStringLiteral("image/jpeg"))) << targets.toStdString();
    EXPECT_FALSE(targets.contains(QStringLiteral("image/bmp"))) << targets.toStdString();
    const QString folder = x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath());
    const auto read = [&](const QString& type) {
        const QString path = QDir(folder).filePath(QStringLiteral("read"));
        x.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("xclip -selection clipboard -t %1 -o > '%2'").arg(type, path)});
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QFile stored(QDir(x.libraryFolder()).filePath(items[0].filename));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(read(QStringLiteral("image/png")), stored.readAll());
    EXPECT_TRUE(read(QStringLiteral("image/jpeg")).isEmpty());

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
}

// The real Vesk on a 7680 × 4320 screen, where a still takes a while to read: a quit that comes while the display
// captures pressed are taken ends only once every one of them is in the library.
TEST(CaptureApp, AQuitWhileEightKStillsAreTakenKeepsEveryOnePressed)
{
    XvfbSession x(QStringLiteral("7680x4320x24"));
    HelperProcess colours(x, QStringLiteral("screen_fixture"), {otherWindow});
    QProcess vesk;
    ASSERT_NO_FATAL_FAILURE(startBesideAnotherProgram(x, colours, vesk));

    const QStringList press{QStringLiteral("key"), QStringLiteral("ctrl+shift+super+3")};
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), press));
    // The library window leaves the screen as the first capture begins; the second press comes during it.
    ASSERT_TRUE(vesk::test::waitUntil([&] {
        // xdotool fails when it finds none.
        const std::optional<QString> shown = x.run(
            QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QStringLiteral("^Vesk$")});
        return !shown || shown->trimmed().isEmpty();
    })) << "the capture did not begin";
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), press));
    QThread::msleep(300);
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    const QList<vesk::CaptureItem> items = x.library();
    ASSERT_EQ(items.size(), 2) << "every capture pressed is kept";
    for (const vesk::CaptureItem& item : items) {
        EXPECT_EQ(QSize(item.width, item.height), QSize(7680, 4320));
        EXPECT_EQ(QImage(QDir(x.libraryFolder()).filePath(item.filename)).size(), QSize(7680, 4320));
    }
}
