#pragma once

#include "platform/Alert.h"

namespace vesk {

// Runs alerts modally on the main thread. Tests install a fake that answers from a script.
class Alerts {
public:
    virtual ~Alerts() = default;

    // The index of the chosen button in `alert.buttons`; 0 for an alert with the single default button.
    virtual int run(const Alert& alert) = 0;
};

} // namespace vesk
