#pragma once

#include "library/CancellableTask.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <map>
#include <memory>

namespace vesk {

// The recording exports running in every editor window, so quitting can cancel them and wait. Each export
// enters itself when it starts and leaves when it has ended, however it ended. Main thread only.
class RecordingExportJobs {
public:
    static RecordingExportJobs& shared();

    std::map<QUuid, std::shared_ptr<CancellableTask>> jobs;

    // Cancels the exports running now and resumes once each of them has ended (and so left the registry).
    // Exports started meanwhile are not waited for.
    QCoro::Task<> cancelAndWait();
};

} // namespace vesk
