#pragma once

#include <QImage>

namespace vesk {

// Whether every pixel of a 32-bit picture is fully opaque: such pixels read the same as RGB32 ones, so the
// picture can be taken as RGB32 in place. False for other formats, which are not looked at.
class OpaquePixels {
public:
    static bool in(const QImage& image);
};

} // namespace vesk
