#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

namespace vesk {

// A file made ready to send: the local file, its display name, media type and byte size.
struct PreparedCloudUpload {
    QUrl url;
    QString name;
    QString mime;
    std::int64_t size = 0;
};

} // namespace vesk
