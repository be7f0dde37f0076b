/*
 * Turns the body of an account answer into a checked record. The lambda reads the JSON members,
 * and the finished account is then tested once before it is returned, so a caller gets either a
 * whole account or an exception.
 */
#include "sharing/CloudAccount.h"

#include "sharing/CloudJson.h"

namespace vesk {

CloudAccount CloudAccount::decode(const QByteArray& body)
{
    const CloudAccount account = CloudJson::decode(body, [](const Json::Sorted& json) {
        CloudAccount account;
        account.usedBytes = Json::integerAt(json, "usedBytes");
        account.quotaBytes = Json::integerAt(json, "quotaBytes");
        const auto& limits = Json::objectAt(json, "limits");
        account.limits.storageBytes = Json::integerAt(limits, "storageBytes");
        account.limits.fileBytes = Json::integerAt(limits, "fileBytes");
        account.limits.monthlyUploads = Json::integerAt(limits, "monthlyUploads");
        account.limits.monthlyUploadBytes = Json::integerAt(limits, "monthlyUploadBytes");
        account.limits.monthlyRequests = Json::integerAt(limits, "monthlyRequests");
        account.limits.monthlyDownloadBytes = Json::integerAt(limits, "monthlyDownloadBytes");
        // The usage record is optional: without it the field stays absent, which differs from four
        // counters at 0. Its keys use underscores, unlike those of the limits.
        if (const auto* usage = Json::presentMember(json, "usage")) {
            Json::object(*usage, "usage");
            account.usage = Usage{Json::integerAt(*usage, "uploads"), Json::integerAt(*usage, "upload_bytes"),
                                  Json::integerAt(*usage, "requests"), Json::integerAt(*usage, "download_bytes")};
        }
        account.month = Json::stringAt(json, "month");
        return account;
    });
    // Use above the quota is accepted, for example 120 used of 100; the remaining limits are not
    // tested here.
    if (account.usedBytes < 0 || account.quotaBytes < 1 || account.limits.fileBytes < 1) {
        throw CloudError::invalidResponse();
    }
    return account;
}

} // namespace vesk
