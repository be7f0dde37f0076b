#include "sharing/CloudModel.h"

namespace vesk {

CloudModel& CloudModel::shared()
{
    static auto* instance = new CloudModel;
    return *instance;
}

QCoro::Task<> CloudModel::finishUploads(bool cancel)
{
    const auto running = std::exchange(tasks, {});
    if (cancel) {
        for (const auto& [id, task] : running) task->cancel();
    }
    for (const auto& [id, task] : running) co_await task->ended();
}

} // namespace vesk
