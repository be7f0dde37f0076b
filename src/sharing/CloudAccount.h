#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// The account's storage and this month's usage, as the service reports them.
struct CloudAccount {
    struct Limits {
        std::int64_t storageBytes = 0;
        std::int64_t fileBytes = 0;
        std::int64_t monthlyUploads = 0;
        std::int64_t monthlyUploadBytes = 0;
        std::int64_t monthlyRequests = 0;
        std::int64_t monthlyDownloadBytes = 0;
        bool operator==(const Limits&) const = default;
    };
    struct Usage {
        std::int64_t uploads = 0;
        std::int64_t uploadBytes = 0;
        std::int64_t requests = 0;
        std::int64_t downloadBytes = 0;
        bool operator==(const Usage&) const = default;
    };

    std::int64_t usedBytes = 0;
    std::int64_t quotaBytes = 0;
    Limits limits;
    std::optional<Usage> usage;
    QString month;

    bool operator==(const CloudAccount&) const = default;

    // The record of an answer body; throws "invalid_response" when it is unreadable or breaks a rule
    // (used bytes below 0, a quota or file limit below 1).
    static CloudAccount decode(const QByteArray& body);
};

} // namespace vesk
