// All-in-one capture against a private Xvfb: the windows it offers and the stills it takes, the overlay of
// the controller, and the real vesk from its shortcut to recognised text on the clipboard.
#include "capture/allinone/UnifiedCaptureSource.h"
#include "platform/Platform.h"
#include "support/AwaitTask.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/HelperProcess.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "support/XvfbScreenTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::HelperProcess;
using vesk::test::XvfbSession;

namespace {

class UnifiedCapture : public test::XvfbScreenTest {};

} // namespace

TEST_F(UnifiedCapture, OffersOnlyWindowsLargeEnoughAndTakesTheirStills)
{
    HelperProcess fixture(x, QStringLiteral("screen_fixture"),
                          {QStringLiteral("Unified small;normal;#c03020;40,40,100,60"),
                           QStringLiteral("Unified large;normal;#2040c0;400,200,300,200")});
    ASSERT_EQ(fixture.waitForReady(), QStringLiteral("ready")) << fixture.seen();

    const std::function<bool()> running = [] { return false; };
    const UnifiedCaptureScene scene = test::awaitTask(UnifiedCaptureSource::prepare({}, QString(), running));
    ASSERT_EQ(scene.displays().size(), 1);
    EXPECT_EQ(scene.displays()[0].frame, QRectF(0, 0, 1280, 720));
    EXPECT_EQ(scene.snapshot.screens()[0].image.pixelColor(60, 60), QColor(QStringLiteral("#c03020")));
    QStringList titles;
    for (const UnifiedCaptureWindow& window : scene.windows) titles.append(window.title);
    ASSERT_EQ(titles, QStringList{QStringLiteral("Unified large")});
    const UnifiedCaptureWindow& large = scene.windows[0];
    EXPECT_GT(large.processID, 0);
    EXPECT_FALSE(large.application.isEmpty());
    EXPECT_EQ(large.frame.size(), QSizeF(300, 200));

    const QImage window = test::awaitTask(UnifiedCaptureSource::image(
        {UnifiedCaptureKind::screenshot, UnifiedCaptureTarget::window(large), {}}, {}, QString(), running));
    ASSERT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pixelColor(150, 100), QColor(QStringLiteral("#2040c0")));

    // An area over the large window's corner, at the display's own pixels.
    const QImage area = test::awaitTask(UnifiedCaptureSource::image(
        {UnifiedCaptureKind::text, UnifiedCaptureTarget::area(scene.displays()[0], QRectF(380, 180, 40, 40)), {}}, {},
        QString(), running));
    ASSERT_EQ(area.size(), QSize(40, 40));
    EXPECT_EQ(area.pixelColor(30, 30), QColor(QStringLiteral("#2040c0")));
    EXPECT_NE(area.pixelColor(5, 5), QColor(QStringLiteral("#2040c0")));
}

namespace {

const QString overlayTitle = QStringLiteral("^Vesk · All-in-one capture$");

// Drags a 200 × 100 area over the word the text window shows in its middle, then asks for text and confirms.
void extractTextAt(const XvfbSession& x)
{
    const auto xdotool = [&](const QStringList& arguments) { return x.run(QStringLiteral("xdotool"), arguments).has_value(); };
    for (const QStringList& step : {QStringList{QStringLiteral("mousemove"), QStringLiteral("400"), QStringLiteral("350")},
                                    QStringList{QStringLiteral("mousedown"), QStringLiteral("1")},
                                    QStringList{QStringLiteral("mousemove"), QStringLiteral("500"), QStringLiteral("400")},
                                    QStringList{QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450")},
                                    QStringList{QStringLiteral("mouseup"), QStringLiteral("1")},
                                    QStringList{QStringLiteral("key"), QStringLiteral("t")},
                                    QStringList{QStringLiteral("key"), QStringLiteral("Return")}}) {
        ASSERT_TRUE(xdotool(step));
    }
}

} // namespace

// The controller against the real display: Escape leaves the overlay with its sentence, and a text capture
// puts the words on the clipboard.
TEST(UnifiedCaptureHarness, EscapeCancelsAndAnAreaOfTextReachesTheClipboard)
{
    XvfbSession x{QStringLiteral("1280x720x24")};
    ASSERT_TRUE(x.isRunning());
    HelperProcess words(x, QStringLiteral("text_window"),
                        {QStringLiteral("Words"), QStringLiteral("Vesk"), QStringLiteral("300,300,400,200")});
    ASSERT_EQ(words.waitForReady(), QStringLiteral("ready"));
    HelperProcess harness(x, QStringLiteral("capture_harness"));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk harness$")).has_value());

    harness.send(QStringLiteral("allInOne"));
    ASSERT_EQ(harness.waitFor(QStringLiteral("SELECTOR")), QStringLiteral("SELECTOR")) << harness.seen();
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_EQ(harness.waitFor(QStringLiteral("STATUS All")), QStringLiteral("STATUS All-in-one capture cancelled."))
        << harness.seen();
    ASSERT_FALSE(harness.waitFor(QStringLiteral("IDLE")).isEmpty()) << harness.seen();

    harness.send(QStringLiteral("allInOne"));
    ASSERT_EQ(harness.waitFor(QStringLiteral("SELECTOR")), QStringLiteral("SELECTOR")) << harness.seen();
    extractTextAt(x);
    // Text recognition is slow on a loaded machine.
    ASSERT_FALSE(harness.waitFor(QStringLiteral("IDLE"), 90000).isEmpty()) << harness.seen();
    // The harness hears of the clipboard's change from the X server, before the status or after it.
    EXPECT_TRUE(harness.waitForLine(QStringLiteral("CLIPBOARD Vesk"))) << harness.seen();
    EXPECT_NE(harness.seen().find("STATUS Recognized text copied to clipboard."), std::string::npos) << harness.seen();
    const QList<CaptureItem> items = x.library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Text capture"));
    EXPECT_EQ(QSize(items[0].width, items[0].height), QSize(200, 100));
}

// The real vesk: its shortcut opens the overlay over every display, Escape closes it and brings the library
// back, and a text capture leaves the words on the clipboard for other programs.
TEST(UnifiedCaptureApp, TheShortcutOpensTheOverlayAndTextReachesTheClipboard)
{
    XvfbSession x{QStringLiteral("1280x720x24")};
    ASSERT_TRUE(x.isRunning());
    HelperProcess words(x, QStringLiteral("text_window"),
                        {QStringLiteral("Words"), QStringLiteral("Vesk"), QStringLiteral("300,300,400,200")});
    ASSERT_EQ(words.waitForReady(), QStringLiteral("ready"));
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library);
    const auto visible = [&](const QString& pattern) {
        const auto found = x.run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
        return !found.value_or(QString()).trimmed().isEmpty();
    };
    const auto shortcut = [&] {
        ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+super+1")}));
        ASSERT_TRUE(vesk::test::waitUntil([&] { return visible(overlayTitle); }));
        // The panel takes the keyboard once it is mapped.
        QThread::msleep(300);
    };

    shortcut();
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_FALSE(visible(QStringLiteral("^Vesk$")));
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(vesk::test::waitUntil([&] { return !visible(overlayTitle) && visible(QStringLiteral("^Vesk$")); }));
    EXPECT_TRUE(x.library().isEmpty());

    shortcut();
    if (::testing::Test::HasFatalFailure()) return;
    extractTextAt(x);
    const QString pasted = QDir(x.environment().value(QStringLiteral("TMPDIR"), QDir::tempPath())).filePath(QStringLiteral("allinone.png"));
    QString answer;
    EXPECT_TRUE(vesk::test::waitUntil(
        [&] {
            answer = x.run(vesk::test::builtProgram(QStringLiteral("clipboard_reader")), {pasted}).value_or(QString()).trimmed();
            return answer.startsWith(QStringLiteral("TEXT"));
        },
        90000));
    EXPECT_EQ(answer, QStringLiteral("TEXT Vesk"));

    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
}

// Whether the X server composes: without it the card cannot stay on screen while the displays freeze.
class UnifiedCaptureKeys : public ::testing::TestWithParam<bool> {};

// The real vesk with a window manager and another program's window in front: from the shortcut until the
// overlay has the keyboard, Escape reaches Vesk and cancels, whenever it comes; so does the shortcut again,
// on the card and on the overlay that holds the whole keyboard.
TEST_P(UnifiedCaptureKeys, AnEarlyEscapeOrTheShortcutAgainCancelsAndNeverReachesTheOtherProgram)
{
    XvfbSession x(QStringLiteral("1920x1080x24"), GetParam() ? QStringList() : QStringList{QStringLiteral("-extension"), QStringLiteral("Composite")});
    ASSERT_TRUE(x.isRunning());
    ASSERT_TRUE(x.startWindowManager());
    HelperProcess other(x, QStringLiteral("typing_target"));
    const auto target = x.waitForWindow(QStringLiteral("^Vesk typing target$"));
    ASSERT_TRUE(target);
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")));
    const auto xdotool = [&](const QStringList& arguments) { return x.run(QStringLiteral("xdotool"), arguments); };
    const auto visible = [&](const QString& pattern) {
        return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern})
                    .value_or(QString())
                    .trimmed()
                    .isEmpty();
    };
    const QString card = QStringLiteral("^Vesk · Preparing capture$");
    const QString shortcut = QStringLiteral("ctrl+shift+super+1");

    // How long after Vesk has the keyboard the key comes: on the card, in the freeze, on the overlay.
    struct Row {
        QString key;
        int after;
    };
    for (const auto& [key, after] : {Row{QStringLiteral("Escape"), 0}, Row{QStringLiteral("Escape"), 250},
                                     Row{QStringLiteral("Escape"), 600}, Row{shortcut, 0}, Row{shortcut, 250},
                                     Row{shortcut, 600}}) {
        const std::string row = key.toStdString() + " after " + std::to_string(after) + " ms";
        // The other program in front, as a user has it. Vesk asks to be in front once it has handled its library
        // window's map, which a busy start-up does a while after the window shows: until then an activation of the
        // other program can be undone, and is asked again.
        ASSERT_TRUE(vesk::test::waitUntil([&] {
            return x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *target},
                         std::chrono::seconds(2))
                .has_value();
        })) << row;
        ASSERT_TRUE(xdotool({QStringLiteral("key"), shortcut})) << row;
        // Vesk has the keyboard once its card has the focus, or its overlay is up, whichever is seen first.
        ASSERT_TRUE(vesk::test::waitUntil([&] {
            if (visible(overlayTitle)) return true;
            const auto focused = xdotool({QStringLiteral("getwindowfocus")}).value_or(QString()).trimmed();
            return !focused.isEmpty() && xdotool({QStringLiteral("search"), QStringLiteral("--name"), card})
                                                 .value_or(QString())
                                                 .split(QLatin1Char('\n'))
                                                 .contains(focused);
        })) << row << ": Vesk did not take the keyboard";
        QThread::msleep(after);
        ASSERT_TRUE(xdotool({QStringLiteral("key"), key})) << row;
        EXPECT_TRUE(vesk::test::waitUntil([&] {
            return !visible(card) && !visible(overlayTitle) && visible(QStringLiteral("^Vesk$"));
        })) << row << ": the capture went on";
        EXPECT_TRUE(other.waitFor(QStringLiteral("ESCAPE"), 500).isEmpty()) << row << ": Escape reached the other program";
    }
    EXPECT_TRUE(x.library().isEmpty());
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
}

INSTANTIATE_TEST_SUITE_P(Servers, UnifiedCaptureKeys, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& server) {
                             return std::string(server.param ? "Composing" : "WithoutComposite");
                         });
