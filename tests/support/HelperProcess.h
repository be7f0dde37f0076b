#pragma once

#include "support/XvfbSession.h"

#include <QProcess>
#include <QStringList>

#include <string>

namespace vesk::test {

// A helper program of the test folder (the build folder) on the session's display, talked to over its
// standard input and output, line by line. Closing its input asks it to end; it is killed if it does not.
class HelperProcess {
public:
    HelperProcess(const XvfbSession& x, const QString& helper, const QStringList& arguments = {});
    // With an environment of its own, e.g. the session's with a sound server added.
    HelperProcess(const QProcessEnvironment& environment, const QString& helper, const QStringList& arguments = {});
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    void send(const QString& line);
    // The first new line that starts with the prefix, waiting up to `ms`; empty when none came.
    QString waitFor(const QString& prefix, int ms = 20000);
    // Whether the whole line is among those read from byte `from` of seen() on, reading new lines for up to `ms`
    // until it is: a line the helper prints on news from the X server may come before or after another it prints.
    bool waitForLine(const QString& line, int ms = 20000, std::size_t from = 0);
    // Its "ready" line, however long a busy machine takes to start the helper; empty when it ended without.
    QString waitForReady();
    // Every line read so far.
    std::string seen() const { return seen_.toStdString(); }

private:
    QProcess process_;
    QString seen_;
};

} // namespace vesk::test
