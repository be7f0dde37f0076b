/*
 * Turns one JSON answer into a page, adding the captures in the order of their array.
 */
#include "sharing/CloudPage.h"

#include "sharing/CloudJson.h"

namespace vesk {

CloudPage CloudPage::decode(const QByteArray& body)
{
    return CloudJson::decode(body, [](const Json::Sorted& json) {
        CloudPage page;
        for (const auto& capture : Json::arrayAt(json, "captures")) page.captures.append(CloudCapture::fromJson(capture));
        // Without this member the cursor stays unset, which differs from an empty string.
        if (const auto* cursor = Json::presentMember(json, "nextCursor")) page.nextCursor = Json::string(*cursor, "nextCursor");
        return page;
    });
}

} // namespace vesk
