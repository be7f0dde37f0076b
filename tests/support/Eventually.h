#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vesk::test {

// Runs the event loop until the condition holds; false when it still does not after a minute. The work waited
// for runs on other threads, which a busy machine may hold back for many seconds: the wait says nothing of
// speed.
template<typename Condition>
bool eventually(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace vesk::test
