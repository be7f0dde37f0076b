#include "videoeditor/model/RecordingExportJobs.h"

namespace vesk {

RecordingExportJobs& RecordingExportJobs::shared()
{
    static auto* instance = new RecordingExportJobs;
    return *instance;
}

QCoro::Task<> RecordingExportJobs::cancelAndWait()
{
    const auto running = std::exchange(jobs, {});
    for (const auto& [id, job] : running) {
        job->cancel();
        co_await job->ended();
    }
}

} // namespace vesk
