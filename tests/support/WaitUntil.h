#pragma once

#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <limits>

namespace vesk::test {

// For a wait on what the product promises to happen, however long a busy machine takes: no deadline of its
// own, the suite's timeout ends a wait that never ends.
inline constexpr int withoutDeadline = std::numeric_limits<int>::max();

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
