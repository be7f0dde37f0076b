#pragma once

#include "sharing/CloudCapture.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// One page of the stored captures, in the service's order, and the cursor of the page that follows.
struct CloudPage {
    QList<CloudCapture> captures;
    std::optional<QString> nextCursor; // absent on the last page

    bool operator==(const CloudPage&) const = default;

    // Reads an answer body; throws "invalid_response". The page rules are the client's.
    static CloudPage decode(const QByteArray& body);
};

} // namespace vesk
