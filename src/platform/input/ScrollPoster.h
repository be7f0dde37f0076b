#pragma once

#include <QPoint>

namespace vesk {

// Posts scroll-wheel input to whatever lies under a point of the screen.
class ScrollPoster {
public:
    enum class Direction { down, right };

    virtual ~ScrollPoster() = default;

    // Whether input can be posted at all.
    virtual bool available() = 0;

    // Scrolls `notches` wheel notches at the root-window pixel and puts the pointer back where it was.
    // Posts nothing and answers false while a mouse button is held, so a drag in progress is left alone.
    // Throws PlatformError when the server refuses the input.
    virtual bool scroll(QPoint rootPixel, Direction direction, int notches) = 0;
};

} // namespace vesk
