#pragma once

#include <QImage>

namespace vesk {

// A line struck through words (a task done, a price cut) joins their letters into one shape that the engine
// reads as garbage. This takes such lines out, leaving the letters' strokes that cross them, so that the words
// read as they would unstruck.
class StrikeThrough {
public:
    // `page` is an 8-bit grey picture of dark text on a light ground.
    static void remove(QImage& page);
};

} // namespace vesk
