#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace vesk::test {

// Runs a script with Python 3 as an independent reader or writer of a file format. Tests skip themselves when
// python3 is missing: check pythonAvailable() first with GTEST_SKIP.
inline bool pythonAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty();
}

// The script's standard output; a failed run fails the calling test with the script's error output.
inline QByteArray runPython(const QString& script, const QStringList& arguments = {})
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    const bool finished = python.waitForFinished(60'000);
    EXPECT_TRUE(finished && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0)
        << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

} // namespace vesk::test
