#pragma once

#include "platform/screen/ScreenWindow.h"

#include <QList>

namespace vesk {

// The top-level windows, bottom to top.
class WindowList {
public:
    virtual ~WindowList() = default;
    // Throws PlatformError when the display server cannot be asked.
    virtual QList<ScreenWindow> windows() = 0;
};

} // namespace vesk
