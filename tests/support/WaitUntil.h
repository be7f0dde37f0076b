#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace vesk::test {

// Polls a condition about another process (its files, its windows) every 100 ms without running this
// process's event loop; false when it does not hold within the time.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (condition()) return true;
        QThread::msleep(100);
    }
    return condition();
}

} // namespace vesk::test
