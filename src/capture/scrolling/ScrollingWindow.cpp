#include "capture/scrolling/ScrollingWindow.h"

#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"
#include "platform/screen/WindowList.h"

#include <algorithm>

#include <unistd.h>

namespace vesk {

namespace {

// Global points of a root-pixel rectangle, through the display that holds its centre (else the first).
QRectF globalFrame(const QRect& native, const QList<ScreenDisplay>& displays)
{
    if (displays.isEmpty()) return QRectF(native);
    const auto holder = std::find_if(displays.begin(), displays.end(),
                                     [&](const ScreenDisplay& display) { return display.nativeRect.contains(native.center()); });
    const ScreenDisplay& display = holder != displays.end() ? *holder : displays.front();
    const QPointF origin = display.frame.topLeft()
                           + QPointF(native.topLeft() - display.nativeRect.topLeft()) / display.scale;
    return QRectF(origin, QSizeF(native.size()) / display.scale);
}

} // namespace

QList<ScrollingWindow> ScrollingWindow::visible()
{
    const QList<ScreenWindow> stacked = Platform::windowList().windows(); // bottom to top
    const QList<ScreenDisplay> displays = Platform::displayList().displays();
    QList<ScrollingWindow> windows;
    for (auto window = stacked.crbegin(); window != stacked.crend(); ++window) {
        if (!window->onScreen || !window->frameRect.isValid()) continue;
        if (!window->pid && !window->own) continue;
        ScrollingWindow entry;
        entry.id = window->id;
        entry.pid = window->own ? qint32(::getpid()) : qint32(*window->pid);
        entry.frame = globalFrame(window->frameRect, displays);
        entry.layer = window->normalLevel() ? 0 : 1;
        windows.append(entry);
    }
    return windows;
}

} // namespace vesk
