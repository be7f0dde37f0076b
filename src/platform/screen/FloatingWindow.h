#pragma once

class QWindow;

namespace vesk::FloatingWindow {

// Asks the window manager to keep the window on every desktop. Does nothing off X11.
void showOnAllDesktops(QWindow* window);

// Whether translucent windows are really see-through (a compositing manager runs). False off X11.
bool translucent();

} // namespace vesk::FloatingWindow
