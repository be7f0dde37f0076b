/*
 * Decides from the environment and one trial connection whether the screen can be read through
 * X11; each refusal is a PlatformError whose text tells the user what to do.
 */
#include "platform/screen/XcbScreenAccess.h"

#include "platform/PlatformError.h"
#include "platform/screen/XcbConnection.h"

namespace vesk {

XcbScreenAccess::XcbScreenAccess(QProcessEnvironment environment)
    : environment_(std::move(environment))
{
}

void XcbScreenAccess::check()
{
    const QString display = environment_.value(QStringLiteral("DISPLAY"));
    // A session type of wayland refuses even with DISPLAY set, as XWayland sets it;
    // WAYLAND_DISPLAY counts only while DISPLAY is empty.
    const bool wayland =
        environment_.value(QStringLiteral("XDG_SESSION_TYPE")).compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0
        || (display.isEmpty() && !environment_.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty());
    if (wayland) {
        throw PlatformError(QStringLiteral("Vesk captures the screen through X11, which this Wayland session does not "
                                       "offer. Log out, choose an X11 (Xorg) session on the login screen, then try again."));
    }
    const PlatformError unreachable(QStringLiteral(
        "Vesk could not reach an X11 display. Start Vesk from your X11 desktop session, then try again."));
    if (display.isEmpty()) throw unreachable;
    try {
        // Made only to see whether it throws; whatever the cause, the user gets the same advice.
        XcbConnection probe(display);
    } catch (const std::exception&) {
        throw unreachable;
    }
}

} // namespace vesk
