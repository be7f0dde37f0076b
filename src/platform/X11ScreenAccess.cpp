#include "platform/X11ScreenAccess.h"

#include "platform/X11Display.h"

#include <QtGlobal>

namespace vesk {

bool X11ScreenAccess::preflight()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    // Under a Wayland session the X server is XWayland, whose grabs show other programs' windows black.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland") return false;
    return X11Display::answers();
}

} // namespace vesk
