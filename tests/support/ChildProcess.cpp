/*
 * Starts helper programs for the tests, ties their life to the test process and waits for their
 * output or end.
 */
#include "support/ChildProcess.h"

#include <sys/prctl.h>
#include <unistd.h>

namespace vesk::test {

void endWithParent(pid_t parent, int signal)
{
    ::prctl(PR_SET_PDEATHSIG, signal);
    // The test may have died before the request took effect.
    if (::getppid() != parent) ::_exit(1);
}

void startWithTest(QProcess& process, const QString& program, const QStringList& arguments, int signal)
{
    // Read before the fork: inside the modifier, which runs in the child, getpid() would give the
    // child's own pid.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent, signal] { endWithParent(parent, signal); });
    process.start(program, arguments);
}

bool ended(QProcess& process)
{
    return process.waitForFinished(120000);
}

QByteArray nextLine(QProcess& process)
{
    while (!process.canReadLine()) {
        if (process.state() == QProcess::NotRunning) return {};
        process.waitForReadyRead(1000);
    }
    return process.readLine();
}

} // namespace vesk::test
