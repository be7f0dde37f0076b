#pragma once

#include "pins/PinSession.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <QUuid>

#include <optional>

namespace vesk {

// What the pin controller publishes: the layout, its status sentence, the last failure, and a display
// preview of each pin image that has one.
struct PinState {
    PinSession session;
    QString message;
    std::optional<QString> error;
    QHash<QUuid, QImage> images;
};

} // namespace vesk
