// The real vesk under a private Xvfb: the bug-report window from the Help menu.
#include "support/XvfbSession.h"

#include <QProcess>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

TEST(SharingWindows, HelpReportABugOpensTheReportForm)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning());
    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));
    const auto library = x.waitForWindow(QStringLiteral("^Vesk$"));
    ASSERT_TRUE(library.has_value());

    // Open the first menu of the menu bar, walk right to Help (Vesk, File, Edit, Capture, Recording, Help)
    // and take its one item.
    x.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *library});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), *library, QStringLiteral("18"),
                                      QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
    x.run(QStringLiteral("xdotool"), {QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("--delay"),
                                      QStringLiteral("150"), QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
                                      QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Return")});
    EXPECT_TRUE(x.waitForWindow(QStringLiteral("^Vesk · Report a bug$")).has_value());

    vesk.terminate();
    ASSERT_TRUE(vesk.waitForFinished(15000));
    EXPECT_EQ(vesk.exitCode(), 0);
}
