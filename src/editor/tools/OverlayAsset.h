#pragma once

#include "library/Json.h"

#include <QByteArray>
#include <QUuid>

namespace vesk {

// The picture of an image mark, stored inside the mark: PNG bytes and their pixel size.
struct OverlayAsset {
    QUuid id;
    QByteArray png;
    qint64 width = 0;
    qint64 height = 0;

    bool operator==(const OverlayAsset& other) const;

    // Members "id", "png" (base64), "width", "height", all required.
    Json::Ordered toJson() const;
    static OverlayAsset fromJson(const Json::Ordered& object);
};

} // namespace vesk
