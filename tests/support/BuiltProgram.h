#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "support/ChildProcess.h"

namespace vesk::test {

// A program of this build (vesk, a test's helper program): every executable lands in the test's own folder.
// Found at run time so that no build path is compiled into the tests and every clone compiles the same text.
inline QString builtProgram(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

// Starts a program of this build whose standard output the test reads. Its standard error goes into the
// test's output, so what it reports there (a sanitizer's report among it) is seen instead of lost.
inline void startBuiltProgram(QProcess& process, const QString& name, const QStringList& arguments = {})
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startWithTest(process, builtProgram(name), arguments);
}

} // namespace vesk::test
