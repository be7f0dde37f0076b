#pragma once

#include <QImage>

namespace vesk {

// A terminal that has lost the focus draws its cursor as an empty box the size of a letter's cell, which the
// engine reads as "[]" or "0" after the text of its row, or as a row of its own. This paints such boxes over
// with the ground inside them. A check box is as wide as it is tall and stays: only a box at least half again
// as tall as it is wide, as a cell of a terminal's font is, with nothing inside, is a cursor.
class EmptyCursor {
public:
    // `page` is an 8-bit grey picture of dark text on a light ground.
    static void erase(QImage& page);
};

} // namespace vesk
