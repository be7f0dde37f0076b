/*
 * Builds the upload receipt from one JSON object; the initialisers must keep the order of the
 * struct's members.
 */
#include "sharing/CloudReceipt.h"

#include "sharing/CloudJson.h"

namespace vesk {

CloudReceipt CloudReceipt::decode(const QByteArray& body)
{
    return CloudJson::decode(body, [](const Json::Sorted& json) {
        return CloudReceipt{Json::stringAt(json, "id"), Json::integerAt(json, "size"), CloudJson::urlAt(json, "shareURL")};
    });
}

} // namespace vesk
