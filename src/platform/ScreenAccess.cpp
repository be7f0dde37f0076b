/*
 * Supplies the fixed message that sends the user to an X11 session.
 */
#include "platform/ScreenAccess.h"

namespace vesk {

QString ScreenAccess::deniedSentence()
{
    return QStringLiteral("Vesk needs an X11 session to capture the screen. Sign in to an X11 session, then try again.");
}

} // namespace vesk
