#include "sharing/BugReportModel.h"

namespace vesk {

BugReportModel& BugReportModel::shared()
{
    static auto* instance = new BugReportModel;
    return *instance;
}

} // namespace vesk
