#pragma once

#include "library/CancellableTask.h"

#include <QObject>
#include <QUuid>

#include <map>
#include <memory>

namespace vesk {

// The running recording exports, so quitting can cancel them and wait.
class RecordingExportJobs : public QObject {
    Q_OBJECT
public:
    static RecordingExportJobs& shared();

    std::map<QUuid, std::shared_ptr<CancellableTask>> jobs;

    // Takes the running exports, cancels each and resumes once each has ended, in turn.
    QCoro::Task<> cancelAndWait();
};

} // namespace vesk
