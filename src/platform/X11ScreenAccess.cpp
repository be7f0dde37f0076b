#include "platform/X11ScreenAccess.h"

#include "platform/X11Display.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <xcb/xcb.h>

namespace vesk {

bool X11ScreenAccess::preflight()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return false;
    // Under a Wayland session the X server is XWayland, whose grabs show other programs' windows black.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland") return false;
    // The application's own connection tells at once: opening another waits for the server, which is busy
    // mapping the window whose activation asks, such as a new capture's editor.
    const auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (const auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
        return x11->connection() && xcb_connection_has_error(x11->connection()) == 0;
    }
    return X11Display::answers();
}

} // namespace vesk
