#pragma once

#include <QFuture>

#include <functional>

namespace vesk {

// The threads connections are opened on: one for each, never the main thread nor a shared pool. As the
// application is torn down every connection still opening is stopped and its thread joined, so that none
// runs, not even the last of its own teardown (which a Qt thread's wait does not cover), while the process
// exits and destroys what they use: Qt's, curl's and OpenSSL's globals.
class ConnectionThreads {
public:
    // Runs `work` on a thread of its own; the future finishes when it has. Without a running application, or
    // once it is torn down, the work is never run and the future finishes at once.
    static QFuture<void> run(std::function<void()> work);
};

} // namespace vesk
