#pragma once

#include "pins/Pin.h"

#include <QList>

namespace vesk {

// The pin layout: the hide-all flag and the pins in layout order.
struct PinSession {
    int version = 1;
    bool hidden = false;
    QList<Pin> pins;
};

} // namespace vesk
