#pragma once

#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace vesk {

// The last upload state of one library item, as the sharing views show it.
struct CloudUploadState {
    QUuid operationID; // new whenever the state is replaced whole; progress applies only while it matches
    QString title;
    QString message;
    double fraction = 0;
    bool busy = false;
    std::optional<QUrl> link;

    bool operator==(const CloudUploadState&) const = default;
};

} // namespace vesk
