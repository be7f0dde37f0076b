/*
 * Answers whether a registered export is still encoding, and cancels the registered exports and
 * waits for them to end.
 */
#include "videoeditor/model/RecordingExportJobs.h"

#include <algorithm>
#include <vector>

namespace vesk {

RecordingExportJobs& RecordingExportJobs::shared()
{
    static auto* instance = new RecordingExportJobs;
    return *instance;
}

bool RecordingExportJobs::running() const
{
    return std::any_of(jobs.begin(), jobs.end(), [](const auto& entry) { return !entry.second.encoded->load(); });
}

QCoro::Task<> RecordingExportJobs::cancelAndWait()
{
    // Copied because jobs leave the map as they end, which would invalidate an iterator held
    // across the co_await below.
    std::vector<std::shared_ptr<CancellableTask>> tasks;
    for (const auto& [id, job] : jobs) tasks.push_back(job.task);
    for (const std::shared_ptr<CancellableTask>& task : tasks) task->cancel();
    for (const std::shared_ptr<CancellableTask>& task : tasks) {
        QCoro::Task<> ended = task->ended();
        co_await std::move(ended);
    }
}

} // namespace vesk
