/*
 * Tests a display by connecting; xcb_connect returns an object even on failure, so it is always
 * disconnected.
 */
#include "platform/X11Display.h"

#include <xcb/xcb.h>

namespace vesk::X11Display {

bool answers(const char* name)
{
    xcb_connection_t* connection = xcb_connect(name, nullptr);
    const bool answering = connection && xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answering;
}

} // namespace vesk::X11Display
