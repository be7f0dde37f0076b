#pragma once

#include <QImage>

namespace vesk {

// A terminal draws its cursor as a box the size of a letter's cell: empty once it has lost the focus, solid
// while it has it. The engine reads an empty one as "[]" or "0" and a solid one as "§f" or "g" after the text
// of its row, or as a row of its own. This paints such boxes over with the ground around them. A check box is
// as wide as it is tall and stays, and so does a letter's stroke, which is narrower: only a box at least half
// again and at most three times as tall as it is wide, as a cell of a terminal's font is, with nothing inside
// or ink all through, is a cursor.
class TerminalCursor {
public:
    // `page` is an 8-bit grey picture of dark text on a light ground.
    static void erase(QImage& page);
};

} // namespace vesk
