#pragma once

#include "platform/ScreenAccess.h"

namespace vesk {

// Screen access through the X display named by DISPLAY.
class X11ScreenAccess : public ScreenAccess {
public:
    bool preflight() override;
};

} // namespace vesk
