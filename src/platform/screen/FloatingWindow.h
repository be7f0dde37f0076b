#pragma once

#include <QPoint>

#include <optional>

class QWindow;

namespace vesk::FloatingWindow {

// Asks the window manager to keep the window on every desktop. Does nothing off X11.
void showOnAllDesktops(QWindow* window);

// Tells the window manager once more that the window takes no clicks (an empty input shape). A window
// manager learns of a window's input shape only from a change made while it manages the window, so a window
// mapped click-through would get a frame that catches every click. Call once the window is mapped. Does
// nothing off X11.
void announceClickThrough(QWindow* window);

// Where the window system has the window's top-left corner now, in Qt's screen space; none off X11 or
// before the window is created. Asked of the server on Qt's own connection, so it is after every request
// Qt made.
std::optional<QPoint> position(QWindow* window);

// Whether translucent windows are really see-through (a compositing manager runs). False off X11.
bool translucent();

} // namespace vesk::FloatingWindow
