#pragma once

#include <QProcess>

#include <csignal>
#include <sys/types.h>

namespace vesk::test {

// A test's servers and programs end with the test: one that crashes or is killed takes them along, so none
// keeps CTest's output pipe open until its timeout and the failure shows at once with its cause.
// The signal comes when the thread that started the child ends, so children are started from the test's own
// thread.
void endsWithTest(QProcess& process, int signal = SIGKILL);

// The same for a child made with fork(): called in the child before exec, with the test's pid from before the fork.
void endWithParent(pid_t parent, int signal);

} // namespace vesk::test
