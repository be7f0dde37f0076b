#pragma once

#include <QPoint>
#include <QtGlobal>

namespace vesk {

// Posts scroll-wheel input to whatever lies under a point of the screen.
class ScrollPoster {
public:
    // `down` and `up` are wheel buttons 5 and 4, `right` and `left` 7 and 6; `shiftedRight` is the wheel down
    // with Shift held, which is how older toolkits (Tk, Xt) take a scroll to the right, and `shiftedLeft` the
    // wheel up with Shift.
    enum class Direction { down, up, right, left, shiftedRight, shiftedLeft };

    // The direction that undoes a scroll in `direction`.
    static Direction reverse(Direction direction)
    {
        switch (direction) {
        case Direction::down: return Direction::up;
        case Direction::up: return Direction::down;
        case Direction::right: return Direction::left;
        case Direction::left: return Direction::right;
        case Direction::shiftedRight: return Direction::shiftedLeft;
        case Direction::shiftedLeft: return Direction::shiftedRight;
        }
        return direction;
    }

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
