#pragma once

#include <QList>
#include <QRectF>

namespace vesk {

// One on-screen window, as scrolling capture needs it to find and watch the window it scrolls.
struct ScrollingWindow {
    quint32 id = 0;
    qint32 pid = 0;
    QRectF frame;     // global points, with the window manager's decorations
    int layer = 0;    // 0: an ordinary application window; panels, docks, menus and pop-ups above it
    double alpha = 1; // opacity 0...1

    // The on-screen windows, front to back; windows whose process is unknown are left out, except Vesk's
    // own, which carry this process's id.
    static QList<ScrollingWindow> visible();

    bool operator==(const ScrollingWindow&) const = default;
};

} // namespace vesk
