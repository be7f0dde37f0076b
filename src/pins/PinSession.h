#pragma once

#include "pins/PinnedCapture.h"

#include <QByteArray>
#include <QList>

namespace vesk {

// The pin layout: the hide-all flag and the pins in layout order.
struct PinSession {
    int version = 1;
    // Every pin is hidden while it is set.
    bool hidden = false;
    QList<PinnedCapture> pins;

    bool operator==(const PinSession&) const = default;

    // One line of JSON with every object's keys sorted; a frame is [[x, y], [width, height]].
    QByteArray toJson() const;
    // Every key is required and strictly typed; unknown keys are ignored. Throws VeskError.
    static PinSession fromJson(const QByteArray& bytes);
};

} // namespace vesk
