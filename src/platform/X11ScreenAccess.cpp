#include "platform/X11ScreenAccess.h"

#include <xcb/xcb.h>

namespace vesk {

bool X11ScreenAccess::preflight()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    // Under a Wayland session the X server is XWayland, whose grabs show other programs' windows black.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland") return false;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

} // namespace vesk
