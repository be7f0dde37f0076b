// The real vesk binary under a private Xvfb: the test canvas, quitting, and a second launch.
#include "library/CaptureItem.h"
#include "support/WaitUntil.h"
#include "support/XvfbSession.h"
#include "support/BuiltProgram.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using vesk::test::XvfbSession;

namespace {

// Waits until the library index satisfies the condition.
bool waitForLibrary(const XvfbSession& x, const std::function<bool(const QList<vesk::CaptureItem>&)>& condition)
{
    return vesk::test::waitUntil([&] { return condition(x.library()); }, 15000);
}

void start(QProcess& vesk, const XvfbSession& x, const QStringList& arguments)
{
    ASSERT_TRUE(x.startVesk(vesk, arguments));
}

void stop(QProcess& vesk)
{
    vesk.terminate();
    ASSERT_TRUE(vesk.waitForFinished(15000));
    EXPECT_EQ(vesk.exitCode(), 0);
}

} // namespace

TEST(Shell, SmokeFixtureOpensTheCanvasAndCtrlQQuits)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    start(vesk, x, {QStringLiteral("--smoke-fixture"), QStringLiteral("--smoke-fixture")});

    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    const auto editor = x.waitForWindow(QStringLiteral("^Vesk test canvas$"));
    ASSERT_TRUE(editor.has_value());
    ASSERT_TRUE(waitForLibrary(x, [](const auto& items) { return !items.isEmpty(); }));
    const auto items = x.library();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, QStringLiteral("Vesk test canvas"));
    EXPECT_EQ(items[0].width, 1200);
    EXPECT_EQ(items[0].height, 760);

    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *editor});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), *editor, QStringLiteral("ctrl+q")});
    ASSERT_TRUE(vesk.waitForFinished(15000)) << "Ctrl+Q did not quit";
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(QDir(x.environment().value(QStringLiteral("XDG_CONFIG_HOME")))
                                  .filePath(QStringLiteral("Vesk/defaults.json"))));
}

TEST(Shell, AnOptionThatOnlyLooksLikeTheFixtureAddsNothing)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    start(vesk, x, {QStringLiteral("--smoke-fixtures"), QStringLiteral("--smoke")});
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());
    stop(vesk);
    EXPECT_TRUE(x.library().isEmpty());
}

TEST(Shell, ASecondLaunchHandsItsFileToTheRunningVesk)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess first;
    start(first, x, {});
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());

    QTemporaryDir folder;
    const auto image = folder.filePath(QStringLiteral("handed over.png"));
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(picture.save(image));

    QProcess second;
    start(second, x, {image});
    // Well inside the 15 s a launch waits for an answer that never comes, with room for a loaded machine.
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second launch kept running";
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(waitForLibrary(x, [](const auto& items) {
        return items.size() == 1 && items[0].title == QStringLiteral("handed over") && items[0].width == 64;
    }));
    stop(first);
}

TEST(Shell, HandOffsAreTakenWholeOrRefusedOutLoudAndAPipeBlocksNothing)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess first;
    start(first, x, {});
    ASSERT_TRUE(x.waitForWindow(QStringLiteral("^Vesk$")).has_value());

    QTemporaryDir folder;
    const auto pipe = folder.filePath(QStringLiteral("pipe.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const auto image = folder.filePath(QStringLiteral("after the pipe.png"));
    QImage picture(32, 24, QImage::Format_ARGB32);
    picture.fill(Qt::cyan);
    ASSERT_TRUE(picture.save(image));
    // A pipe first, then more than 64 KiB of ordinary paths, then a real picture.
    QStringList arguments{pipe};
    for (int index = 0; index < 600; ++index) {
        arguments.append(folder.filePath(QStringLiteral("Screenshots from the summer trip/missing screenshot number %1.png").arg(index)));
    }
    arguments.append(image);

    QProcess second;
    start(second, x, arguments);
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitForLibrary(x, [](const auto& items) {
        return items.size() == 1 && items[0].title == QStringLiteral("after the pipe");
    })) << "the running Vesk hung on the pipe or lost the hand-off";

    // More files than one hand-off takes: the launch says so and fails.
    QProcess third;
    third.setProcessEnvironment(x.environment());
    third.start(vesk::test::builtProgram(QStringLiteral("vesk")), QStringList(10001, QStringLiteral("/x.png")));
    ASSERT_TRUE(third.waitForFinished(15000));
    EXPECT_EQ(third.exitCode(), 1);
    EXPECT_TRUE(third.readAllStandardError().contains("Vesk is running but did not take this request"));
    stop(first);
}
