#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace vesk {

// What a window is for, from its EWMH window type.
enum class WindowKind { normal, dialog, utility, dock, desktop, notification, menu, tooltip, splash };

// A top-level window as the window manager stacks it.
struct ScreenWindow {
    quint32 id = 0;                // the client window
    QString title;
    std::optional<qint64> pid;     // absent for clients that do not say
    QString applicationName;       // WM_CLASS class, else the process name
    QRect frameRect;               // root pixels, with the window manager's decorations
    QRect clientRect;              // root pixels, without decorations or a client-side shadow
    WindowKind kind = WindowKind::normal;
    bool overrideRedirect = false; // menus and tooltips that bypass the window manager
    bool onScreen = false;
    bool own = false;              // one of this process's windows
    double opacity = 1;            // _NET_WM_WINDOW_OPACITY, 0...1; 1 when the client does not say

    // An ordinary application window (the level of document windows and dialogs).
    bool normalLevel() const
    {
        return !overrideRedirect && (kind == WindowKind::normal || kind == WindowKind::dialog);
    }
};

} // namespace vesk
