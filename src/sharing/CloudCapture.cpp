/*
 * Fills a capture from one JSON object, member by member. It applies no range or format rules, so
 * the values still need checking afterwards.
 */
#include "sharing/CloudCapture.h"

#include "sharing/CloudJson.h"

namespace vesk {

CloudCapture CloudCapture::fromJson(const nlohmann::json& json)
{
    CloudCapture capture;
    capture.id = Json::stringAt(json, "id");
    capture.name = Json::stringAt(json, "name");
    capture.mime = Json::stringAt(json, "mime");
    capture.size = Json::integerAt(json, "size");
    capture.createdAt = Json::integerAt(json, "created_at");
    capture.shareURL = CloudJson::urlAt(json, "shareURL");
    return capture;
}

} // namespace vesk
