#pragma once

#include <QImage>

namespace vesk {

// A dialog draws its fields and buttons inside thin frames and puts a check box or a radio button before a
// label. The engine reads the side of a frame as "[" or "|" before a field's text, takes framed buttons side by
// side for blocks of their own, and reads the marks as "@", "O" or "®". This paints them over with the ground
// they stand on. A frame is a closed outline at most a few pixels thick with nothing of its own inside it. A mark
// is as wide as it is tall, no larger than letters, first on its row and followed closely by a label: a small
// box (empty, crossed or filled), a filled disc, a ring around a dot, or an empty ring that is drawn lighter than
// the label's letters or holds a ground of its own; a letter "o" is none of these.
class ControlMarks {
public:
    // `page` is an 8-bit grey picture of dark text on a light ground.
    static void erase(QImage& page);
};

} // namespace vesk
