#pragma once

#include <QString>

namespace vesk {

// Whether Vesk can read the screen. X11 has no permission to grant: access is there when an X display
// answers, and missing in a session without one (Wayland without XWayland, no display at all).
class ScreenAccess {
public:
    virtual ~ScreenAccess() = default;

    // Checks without asking anybody.
    virtual bool preflight() = 0;

    // What the user must do when access is missing.
    static QString deniedSentence();
};

} // namespace vesk
