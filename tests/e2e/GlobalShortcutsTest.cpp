// System-wide shortcuts on a real X server: grabs, presses sent by xdotool, refusals by another client,
// changes and keyboard remapping.
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "support/BuiltProgram.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

namespace {

// A helper process read line by line: by default one holding the shortcuts.
class Probe {
public:
    explicit Probe(const QProcessEnvironment& environment, const QString& program = QStringLiteral("hotkey_probe"))
    {
        process.setProcessEnvironment(environment);
        process.setReadChannel(QProcess::StandardOutput);
        vesk::test::startBuiltProgram(process, program);
    }
    ~Probe()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
        }
    }

    // The next line of output, or none after the timeout; by default however long a busy machine takes.
    std::optional<QString> next(int milliseconds = vesk::test::withoutDeadline)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!process.canReadLine()) {
            if (deadline.hasExpired() || !process.waitForReadyRead(int(deadline.remainingTime()))) {
                if (!process.canReadLine()) return std::nullopt;
            }
        }
        return QString::fromUtf8(process.readLine()).trimmed();
    }

    QString command(const QString& line)
    {
        process.write((line + QLatin1Char('\n')).toUtf8());
        return next().value_or(QStringLiteral("(no answer)"));
    }

    QProcess process;
};

QString key(const XvfbSession& x, const QStringList& arguments)
{
    const auto output = x.run(QStringLiteral("xdotool"), arguments);
    return output ? QStringLiteral("ok") : QStringLiteral("xdotool failed");
}

} // namespace

class GlobalShortcutsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x.isRunning()) << "Xvfb did not start"; }

    void press(const char* combination) { ASSERT_EQ(key(x, {QStringLiteral("key"), QString::fromLatin1(combination)}), "ok"); }

    // The session's environment with a configuration folder of its own: another program's shortcuts.
    QProcessEnvironment withConfiguration(const QTemporaryDir& config) const
    {
        QProcessEnvironment environment = x.environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        return environment;
    }

    XvfbSession x;
};

TEST_F(GlobalShortcutsTest, DefaultsFireAndChangesMoveTheGrab)
{
    Probe vesk(x.environment());
    ASSERT_EQ(vesk.next(), "ready Click a shortcut, then press your preferred keys. Use Ctrl, Super, or Alt.");

    press("ctrl+shift+super+4");
    EXPECT_EQ(vesk.next(), "pressed 1");
    press("ctrl+shift+super+1");
    EXPECT_EQ(vesk.next(), "pressed 15");
    // Caps Lock and Num Lock do not hide a combination.
    press("Caps_Lock");
    press("ctrl+shift+super+5");
    EXPECT_EQ(vesk.next(), "pressed 2");
    press("Caps_Lock");

    EXPECT_EQ(vesk.command(QStringLiteral("set area 12 2304 Q")), "set true Shortcut saved. It works across your computer.");
    press("ctrl+shift+super+4"); // released: nothing may arrive before the next press
    press("ctrl+shift+super+3");
    EXPECT_EQ(vesk.next(), "pressed 3");
    press("ctrl+alt+q");
    EXPECT_EQ(vesk.next(), "pressed 1");

    EXPECT_EQ(vesk.command(QStringLiteral("remove display")), "set true Shortcut removed. The action is still in the menu bar.");
    press("ctrl+shift+super+3");
    press("ctrl+shift+super+2");
    EXPECT_EQ(vesk.next(), "pressed 4");
}

TEST_F(GlobalShortcutsTest, HeldKeyFiresOnce)
{
    Probe vesk(x.environment());
    ASSERT_TRUE(vesk.next());
    ASSERT_EQ(key(x, {QStringLiteral("keydown"), QStringLiteral("ctrl+shift+super+4")}), "ok");
    // Held past the server's auto-repeat delay.
    ASSERT_EQ(key(x, {QStringLiteral("sleep"), QStringLiteral("1.2")}), "ok");
    ASSERT_EQ(key(x, {QStringLiteral("keyup"), QStringLiteral("ctrl+shift+super+4")}), "ok");
    press("ctrl+shift+super+5");
    EXPECT_EQ(vesk.next(), "pressed 1");
    EXPECT_EQ(vesk.next(), "pressed 2");
}

// A window of ours holding the whole keyboard (an overlay) gets the keys instead of the root: the shortcut
// still fires, and a key released there, or elsewhere once that window has gone, is no longer held.
TEST_F(GlobalShortcutsTest, ShortcutsFireWhileOurWindowHoldsTheKeyboard)
{
    Probe vesk(x.environment());
    ASSERT_TRUE(vesk.next());
    ASSERT_EQ(key(x, {QStringLiteral("keydown"), QStringLiteral("ctrl+shift+super+1")}), "ok");
    EXPECT_EQ(vesk.next(), "pressed 15");
    EXPECT_EQ(vesk.command(QStringLiteral("hold")), "held");
    ASSERT_EQ(key(x, {QStringLiteral("keyup"), QStringLiteral("ctrl+shift+super+1")}), "ok");
    ASSERT_EQ(key(x, {QStringLiteral("keydown"), QStringLiteral("ctrl+shift+super+1")}), "ok");
    EXPECT_EQ(vesk.next(), "pressed 15");
    EXPECT_EQ(vesk.command(QStringLiteral("drop")), "dropped");
    ASSERT_EQ(key(x, {QStringLiteral("keyup"), QStringLiteral("ctrl+shift+super+1")}), "ok");
    press("ctrl+shift+super+1");
    EXPECT_EQ(vesk.next(), "pressed 15");
    press("ctrl+shift+super+5");
    EXPECT_EQ(vesk.next(), "pressed 2");
}

TEST_F(GlobalShortcutsTest, CombinationsHeldByAnotherClientAreRefused)
{
    Probe first(x.environment());
    ASSERT_TRUE(first.next());
    EXPECT_EQ(first.command(QStringLiteral("set repeatArea 0 2304 A")), "set true Shortcut saved. It works across your computer.");

    QTemporaryDir config;
    const QProcessEnvironment environment = withConfiguration(config);
    Probe second(environment);
    EXPECT_EQ(second.next(), "ready All-in-one capture’s shortcut is in use by another app. Choose a different one.");
    EXPECT_EQ(second.command(QStringLiteral("set unlockPins 0 2304 A")),
              "set false That shortcut is in use by another app. Your previous shortcut still works.");
    EXPECT_EQ(second.command(QStringLiteral("set unlockPins 1 2304 S")), "set true Shortcut saved. It works across your computer.");

    // The first holder still gets its keys, the second its new one.
    press("ctrl+alt+a");
    EXPECT_EQ(first.next(), "pressed 7");
    press("ctrl+alt+s");
    EXPECT_EQ(second.next(), "pressed 14");
}

TEST_F(GlobalShortcutsTest, RemappedKeyboardKeepsTheShortcuts)
{
    Probe vesk(x.environment());
    ASSERT_TRUE(vesk.next());
    // On Dvorak the R sits where O is on a US keyboard: the grab must follow the symbol.
    ASSERT_TRUE(x.run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us"),
                                                    QStringLiteral("-variant"), QStringLiteral("dvorak")}));
    // The probe re-grabs when it hears of the new mapping; a press before that reaches nobody, so press
    // again until the grab is back (a slow machine may take a moment).
    std::optional<QString> heard;
    for (int attempt = 0; attempt < 40 && !heard; ++attempt) {
        press("ctrl+shift+super+r");
        heard = vesk.next(500);
    }
    EXPECT_EQ(heard, "pressed 5");
}

TEST_F(GlobalShortcutsTest, TheRecorderHearsACombinationAnotherProgramHoldsAndRefusesIt)
{
    Probe holder(x.environment());
    ASSERT_TRUE(holder.next());
    ASSERT_EQ(holder.command(QStringLiteral("set repeatArea 0 2304 A")), "set true Shortcut saved. It works across your computer.");

    // Vesk's settings, with a configuration of their own.
    QTemporaryDir config;
    const QProcessEnvironment environment = withConfiguration(config);
    Probe settings(environment, QStringLiteral("shortcut_settings_harness"));
    const auto ready = settings.next();
    ASSERT_TRUE(ready && ready->startsWith(QStringLiteral("ready "))) << ready.value_or(QStringLiteral("(nothing)")).toStdString();
    const QStringList at = ready->split(QLatin1Char(' '));
    ASSERT_TRUE(x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), at.at(1), at.at(2), QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_EQ(settings.next(), "listening");

    press("ctrl+alt+a");
    EXPECT_EQ(settings.next(), "message That shortcut is in use by another app. Your previous shortcut still works.");
    EXPECT_EQ(holder.next(1000), std::nullopt) << "the press went to the other program while the recorder listened";
    // Listening ended with the press: the keyboard is free again and the holder keeps its combination.
    press("ctrl+alt+a");
    EXPECT_EQ(holder.next(), "pressed 7");
}