#pragma once

#include "pins/PinSession.h"

#include <QString>

namespace vesk {

// What the pin controller publishes: the layout and its status line.
struct PinState {
    PinSession session;
    QString message;
    QString error;
};

} // namespace vesk
