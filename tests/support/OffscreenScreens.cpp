#include "support/OffscreenScreens.h"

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
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return {};
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromUtf8(child.readAll())};
}

bool underScreens()
{
    return !qEnvironmentVariableIsEmpty("VESK_TEST_SCREENS");
}

} // namespace vesk::test
