#pragma once

#include <QImage>

namespace vesk {

// A dialog draws its fields and buttons inside thin frames and puts a check box or a radio button before a
// label. The engine reads the side of a frame as "[" or "|" before a field's text, drops or splits framed buttons
// side by side, and reads the marks as "@", "O" or "®". This paints them over with the ground they stand on.
// A frame is an outline at most a few pixels thick with nothing of its own inside but the button of a drop-down
// list or a number field at its right end, drawn all around or sunken or raised (two sides dark, two light); the
// face of a button inside it is brought to the ground around it. A mark is as wide as it is tall, no larger than
// letters, followed closely by a label with nothing just before it on its row: a small box (empty, crossed or
// filled), a filled disc, a ring around a dot, or a round empty ring that is drawn lighter than the label's
// letters, holds a ground of its own or stands in a row or column with another mark drawn alike, or a well
// lighter than the ground without an outline, with what is drawn in it; a letter "o" is none of these. Faces of
// a mid grey without such a frame (a dark theme's buttons, header bars and panes of tabs, turned) are brought
// to the ground first.
class ControlMarks {
public:
    // `page` is an 8-bit grey picture of dark text on a light ground.
    static void erase(QImage& page);
};

} // namespace vesk
