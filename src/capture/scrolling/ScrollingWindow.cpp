/*
 * Turns the platform's bottom-to-top window stack into front-to-back entries with global frames,
 * the order ScrollingTarget needs because it stops at the first window that decides.
 */
#include "capture/scrolling/ScrollingWindow.h"

#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/WindowList.h"

#include <unistd.h>

namespace vesk {

QList<ScrollingWindow> ScrollingWindow::visible()
{
    const QList<ScreenWindow> stacked = Platform::windowList().windows(); // bottom to top
    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    QList<ScrollingWindow> windows;
    for (auto window = stacked.crbegin(); window != stacked.crend(); ++window) {
        if (!window->onScreen || !window->frameRect.isValid()) continue;
        // Whatever passes has a process id or is our own, so the dereference below never meets an
        // empty pid.
        if (!window->pid && !window->own) continue;
        ScrollingWindow entry;
        entry.id = window->id;
        entry.pid = window->own ? qint32(::getpid()) : qint32(*window->pid);
        entry.frame = ScreenDisplay::globalRectOf(window->frameRect, displays);
        entry.layer = window->normalLevel() ? 0 : 1;
        entry.alpha = window->opacity;
        windows.append(entry);
    }
    return windows;
}

} // namespace vesk
