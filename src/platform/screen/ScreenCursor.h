#pragma once

#include "platform/screen/CursorImage.h"

#include <optional>

namespace vesk {

// The pointer as the display server draws it.
class ScreenCursor {
public:
    virtual ~ScreenCursor() = default;
    // None when the pointer cannot be read (then captures go without it).
    virtual std::optional<CursorImage> current() = 0;
};

} // namespace vesk
