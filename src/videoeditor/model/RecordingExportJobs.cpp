#include "videoeditor/model/RecordingExportJobs.h"

#include <vector>

namespace vesk {

RecordingExportJobs& RecordingExportJobs::shared()
{
    static auto* instance = new RecordingExportJobs;
    return *instance;
}

QCoro::Task<> RecordingExportJobs::cancelAndWait()
{
    std::vector<std::shared_ptr<CancellableTask>> running;
    for (const auto& [id, job] : jobs) running.push_back(job);
    for (const std::shared_ptr<CancellableTask>& job : running) job->cancel();
    for (const std::shared_ptr<CancellableTask>& job : running) {
        QCoro::Task<> ended = job->ended();
        co_await std::move(ended);
    }
}

} // namespace vesk
