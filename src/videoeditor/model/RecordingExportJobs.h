#pragma once

#include "library/CancellableTask.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <map>
#include <memory>

namespace vesk {

// The recording exports running in every editor window, so quitting can cancel them and wait. Each export
// enters itself when it starts and leaves when it has ended, however it ended. Main thread only, but for
// a job's `encoded` flag.
class RecordingExportJobs {
public:
    static RecordingExportJobs& shared();

    struct Job {
        std::shared_ptr<CancellableTask> task;
        // Set on the encoding thread once the target holds the file, or once the work has failed: nothing is
        // left to lose, and only the main thread's note of the ending is still to come.
        std::shared_ptr<std::atomic<bool>> encoded = std::make_shared<std::atomic<bool>>(false);
    };
    std::map<QUuid, Job> jobs;

    // Whether an export is still encoding; quitting now would lose its file.
    bool running() const;

    // Cancels the exports running now and resumes once each of them has ended (and so left the registry).
    // Exports started meanwhile are not waited for.
    QCoro::Task<> cancelAndWait();
};

} // namespace vesk
