#pragma once

#include "library/CancellableTask.h"

#include <QObject>
#include <QUuid>

#include <map>
#include <memory>

namespace vesk {

// The sharing model. For now it holds the running transfers the quit checks wait for; the cloud client
// comes with sharing.
class CloudModel : public QObject {
    Q_OBJECT
public:
    static CloudModel& shared();

    std::map<QUuid, std::shared_ptr<CancellableTask>> tasks;
    std::shared_ptr<CancellableTask> downloadTask;

    // Takes the running uploads, cancels each when asked, and resumes once every one has ended.
    QCoro::Task<> finishUploads(bool cancel);
};

} // namespace vesk
