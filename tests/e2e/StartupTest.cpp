// The real vesk binary under a private Xvfb.
#include "support/XvfbSession.h"

#include <QProcess>

#include <gtest/gtest.h>

using vesk::test::XvfbSession;

TEST(Startup, ShowsItsWindowAndExitsCleanlyOnSigterm)
{
    XvfbSession x;
    ASSERT_TRUE(x.isRunning()) << "Xvfb did not start";

    QProcess vesk;
    ASSERT_TRUE(x.startVesk(vesk));

    const auto window = x.waitForWindow(QStringLiteral("^Vesk$"));
    EXPECT_TRUE(window.has_value()) << "no window titled Vesk appeared";

    vesk.terminate();
    ASSERT_TRUE(vesk.waitForFinished(15000));
    EXPECT_EQ(vesk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vesk.exitCode(), 0);
}
