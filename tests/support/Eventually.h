#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>

namespace vesk::test {

// Runs the event loop until the condition holds; false when it still does not after ten seconds.
template<typename Condition>
bool eventually(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace vesk::test
