#pragma once

#include <QImage>
#include <QRect>

namespace vesk {

// An area chosen a little larger than a window takes in the desktop around it: a frame of another ground along
// the picture's edges (two or three of them where the window stands in a corner of the screen or is wider than
// the area). Once the page is dark text on light grounds the frame is a grey of its own (a dark desktop turned,
// or a light grey one), which the engine's threshold can take for ink around the whole window, and then it finds
// no text inside. The window is read as if it had been taken alone.
class DesktopFrame {
public:
    // The part of `page` (an 8-bit grey picture of dark text on light grounds) inside such a frame; the whole
    // page where there is none.
    static QRect inside(const QImage& page);
};

} // namespace vesk
