#pragma once

#include "library/InBackground.h"

#include <QThreadPool>

namespace vesk {

// One thread that runs work handed to it one piece at a time, in order, off the main thread. The thread
// stays for the worker's life, so per-thread state (a recognition engine) is made once. Destroying the
// worker waits for every piece handed to it.
class SerialWorker {
public:
    SerialWorker()
    {
        pool_.setMaxThreadCount(1);
        pool_.setExpiryTimeout(-1);
    }
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // The work's result, or its error rethrown, always on a later turn of the caller's event loop.
    template<typename Work>
    QCoro::Task<std::invoke_result_t<Work>> run(Work work)
    {
        return inBackground(std::move(work), &pool_);
    }

    // Blocks until every piece handed to it has run.
    void waitForDone() { pool_.waitForDone(); }

private:
    QThreadPool pool_;
};

} // namespace vesk
