#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

namespace vesk {

// One capture stored by the service, as an element of a listed page.
struct CloudCapture {
    QString id;
    QString name;
    QString mime;
    std::int64_t size = 0;
    std::int64_t createdAt = 0; // whole seconds since 1970-01-01 UTC
    QUrl shareURL;

    bool operator==(const CloudCapture&) const = default;

    // Reads the six required keys; throws "invalid_response". The values are checked by the client.
    static CloudCapture fromJson(const nlohmann::json& json);
};

} // namespace vesk
