#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <sys/types.h>

namespace vesk::test {

// Starts a program the way every test does: a test's servers and programs end with the test, so one that
// crashes or is killed takes them along, none keeps CTest's output pipe open until its timeout, and the
// failure shows at once with its cause. `signal` is what the child gets then. The signal comes when the
// thread that started the child ends, so children are started from the test's own thread.
void startWithTest(QProcess& process, const QString& program, const QStringList& arguments = {}, int signal = SIGKILL);

// The next line a started program prints (its word that it is ready), however long a busy machine takes to start
// it; empty when it ended without one.
QByteArray nextLine(QProcess& process);

// Waits for a started program to end, however long a busy machine makes its quit take; false when it is still
// running after two minutes, far past any quit that is only slow.
bool ended(QProcess& process);

// The same for a child made with fork(): called in the child before exec, with the test's pid from before the fork.
void endWithParent(pid_t parent, int signal);

} // namespace vesk::test
