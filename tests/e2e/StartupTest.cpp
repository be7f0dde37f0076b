// The real vesk binary under a private Xvfb.
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/XvfbSession.h"

#include <QProcess>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

// Starts the built binary as a separate process and judges it from outside, by its window, exit
// status, exit code and printed text. Each test makes its own XvfbSession, so no state passes from
// one test to the next. A Vesk that should stay up is started through the session and ended with a
// terminate; a run that should end by itself goes through runVesk, which hands back a Finished.
TEST(Startup, ShowsItsWindowAndExitsCleanlyOnSigterm)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));

    const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
    EXPECT_TRUE(window.has_value()) << "no window titled Vesk appeared";

    // On X11 systems terminate() sends SIGTERM. A process that dies of the signal itself counts as
    // CrashExit, so NormalExit with code 0 shows that Vesk caught it and left its event loop in
    // order.
    vesk.terminate();
    ASSERT_TRUE(vesk::test::ended(vesk));
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
}

namespace {

struct Finished {
    // Stays -1 for a run that crashed or had to be killed; a real exit code lies between 0 and
    // 255, so the two can't be confused.
    int code = -1;
    QString out;
    QString err;
};

Finished runVesk(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess vesk;
    vesk.setProcessEnvironment(environment);
    vesk::test::startWithTest(vesk, vesk::test::builtProgram(QStringLiteral("vesk")), arguments);
    // A run that doesn't end is killed and waited for, so no process outlives the call; the caller
    // then sees code -1 and two empty texts.
    if (!vesk::test::ended(vesk)) {
        vesk.kill();
        vesk.waitForFinished();
        return {};
    }
    // exitCode() means something only after a normal exit, hence the test of the status first.
    // Both channels are read after the end, so the texts are complete.
    return {vesk.exitStatus() == QProcess::NormalExit ? vesk.exitCode() : -1, QString::fromUtf8(vesk.readAllStandardOutput()),
            QString::fromUtf8(vesk.readAllStandardError())};
}

} // namespace

TEST(Startup, HelpAndVersionArePrintedWithOrWithoutADisplayOrARunningVesk)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";
    QProcessEnvironment noDisplay = x.environment();
    noDisplay.remove(QStringLiteral("DISPLAY"));

    QProcess running;
    ASSERT_TRUE(x.startVesk(running));
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    // Two environments with three options each make six runs, all while the first Vesk is still
    // up.
    for (const auto& environment : {x.environment(), noDisplay}) {
        for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const Finished help = runVesk({option}, environment);
            EXPECT_EQ(help.code, 0) << option.toStdString();
            EXPECT_TRUE(help.out.startsWith(QStringLiteral("Usage: vesk [FILE...]\n"))) << help.out.toStdString();
            EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << help.out.toStdString();
        }
        const Finished version = runVesk({QStringLiteral("--version")}, environment);
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, QStringLiteral("Vesk " VESK_VERSION "\n"));
    }
    // The running Vesk was not asked for anything: it still has its one window and answers a SIGTERM.
    EXPECT_EQ(running.state(), QProcess::Running);
    running.terminate();
    ASSERT_TRUE(vesk::test::ended(running));
    EXPECT_EQ(running.exitCode(), 0);
}

TEST(Startup, WithoutAnXDisplayItSaysSoAndExits)
{
    XvfbSession x;
    QProcessEnvironment environment = x.environment();
    // The empty string stands for no DISPLAY at all; the second pass puts the variable back with a
    // display number where no server is expected.
    for (const QString& display : {QString(), QStringLiteral(":4097")}) {
        if (display.isEmpty()) environment.remove(QStringLiteral("DISPLAY"));
        else environment.insert(QStringLiteral("DISPLAY"), display);
        const Finished started = runVesk({}, environment);
        // Code 1 is Vesk's own refusal; a crash or a hang would come back from runVesk as -1.
        EXPECT_EQ(started.code, 1) << display.toStdString();
        EXPECT_EQ(started.err, QStringLiteral("Vesk needs an X11 display: start it in an X11 session (or under XWayland) "
                                              "with DISPLAY set.\n"));
        EXPECT_TRUE(started.out.isEmpty());
    }
}
