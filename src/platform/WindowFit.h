#pragma once

#include <QMargins>
#include <QPoint>
#include <QSize>

#include <optional>

class QScreen;
class QWidget;

namespace vesk {

// Keeps top-level windows on their screen: no larger than its free area (without panels) with the window
// manager's frame around them, their title bar on the screen, and content whose least size is larger than
// that scrolling inside.
class WindowFit {
public:
    // The largest window, frame not counted, that fits the free area of the screen the widget is on with
    // the frame a window manager puts around a new window.
    static QSize room(const QWidget& widget);
    // The window manager's frame around the window once it is known, else an allowance for it (for a
    // dialog, the frame of the window that asked for it).
    static QMargins frame(const QWidget& window);
    // Gives the window that size, or as much of it as there is room for, centred on its screen.
    static void centre(QWidget& window, const QSize& size);
    // The same size rule for a window already placed: it stays where it is as long as it fits there, else
    // it moves only as far as brings it whole onto the screen.
    static void keepOnScreen(QWidget& window, const QSize& size);
    // The screen of the window that asked for a dialog, else the one under the pointer.
    static QScreen* askingScreen();
    // Gives a dialog that size, or as much of it as there is room for, centred on the screen that asked.
    static void centreOnAskingScreen(QWidget& dialog, const QSize& size);
    // Whether the window's content was put into a scrolled page to fit.
    static bool scrolls(const QWidget& window);
    // Puts the window's content into a scrolled page when it needs more than the room, instead of letting
    // its layout squeeze it.
    static void scrollWhenLargerThan(QWidget& window, const QSize& room);

private:
    static void place(QWidget& window, const QSize& size, std::optional<QPoint> at);
    static QSize fittedSize(const QWidget& window, const QSize& size, const QSize& room);
};

} // namespace vesk
