/*
 * The signal handler only writes a byte to one end of a socket pair; a notifier on the other end
 * wakes the event loop, where drain empties the socket and emits the Qt signal. The pair is global
 * because a handler is given no object, so one instance at a time can use it.
 */
#include "platform/TerminationSignals.h"

#include "platform/PlatformError.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        throw PlatformError::fromErrno(errno, QStringLiteral("watch for termination signals"));
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

// The handlers go first, so that a late signal does not write to a closed descriptor.
TerminationSignals::~TerminationSignals()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

void TerminationSignals::drain()
{
    char buffer[16];
    // Ends when the non-blocking socket is empty, so bytes that piled up give one emission.
    while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT terminationRequested();
}

} // namespace vesk
