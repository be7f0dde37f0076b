#include "support/OffscreenScreens.h"
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryFile>

namespace vesk::test {

ChildRun runWithScreens(const QString& screensJson, const QString& gtestFilter)
{
    QTemporaryFile config;
    if (!config.open()) return {};
    config.write(screensJson.toUtf8());
    config.flush();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VESK_TEST_SCREENS"), config.fileName());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // No deadline of its own: a busy machine may take long to start the child, and a hung one is ended with
    // this test by CTest's timeout.
    startWithTest(child, QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    if (!child.waitForFinished(-1)) return {};
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromUtf8(child.readAll())};
}

bool underScreens()
{
    return !qEnvironmentVariableIsEmpty("VESK_TEST_SCREENS");
}

} // namespace vesk::test
