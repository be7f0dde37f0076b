#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <cstdint>

namespace vesk {

// The service's answer to an upload: the new capture's id, the bytes it stored and its share link.
struct CloudReceipt {
    QString id;
    std::int64_t size = 0;
    QUrl shareURL;

    bool operator==(const CloudReceipt&) const = default;

    // Reads an answer body; throws "invalid_response". The link and size are checked by the client.
    static CloudReceipt decode(const QByteArray& body);
};

} // namespace vesk
