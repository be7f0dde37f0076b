#pragma once

#include <QPoint>
#include <QtGlobal>

namespace vesk {

// Posts scroll-wheel input to whatever lies under a point of the screen.
class ScrollPoster {
public:
    // `right` is wheel button 7; `shiftedRight` the wheel down with Shift held, which is how older toolkits
    // (Tk, Xt) take a scroll to the right.
    enum class Direction { down, right, shiftedRight };

    virtual ~ScrollPoster() = default;

    // Whether input can be posted at all.
    virtual bool available() = 0;

    // Scrolls `notches` wheel notches at the root-window pixel and puts the pointer back where it was.
    // The wheel goes to whatever is under the pointer, so nothing is posted unless the top-level window
    // there is `window`'s own (the window or the frame around it); nothing either while a mouse button is
    // held, so a drag in progress is left alone. Answers whether the notches were posted.
    // Throws PlatformError when the server refuses the input.
    virtual bool scroll(QPoint rootPixel, quint32 window, Direction direction, int notches) = 0;
};

} // namespace vesk
