#pragma once

#include <QCoreApplication>
#include <QString>

namespace vesk::test {

// A program of this build (vesk, a test's helper program): every executable lands in the test's own folder.
// Found at run time so that no build path is compiled into the tests and every clone compiles the same text.
inline QString builtProgram(const QString& name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

} // namespace vesk::test
