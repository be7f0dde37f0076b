#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QIODevice>

#include <variant>

namespace vesk {

// Reads PNG pictures with libpng directly into the picture the system works on (premultiplied ARGB32), one
// row at a time with no whole-picture copy on the way. A picture wanted no larger than a side is reduced
// while its rows arrive, so a thumbnail of a huge picture never holds it whole. Colour profile, sRGB mark,
// resolution, offset and text are kept as Qt's reader keeps them; pictures whose colour rests on a bare
// gamma or primaries, or that carry an orientation, are declined and left to Qt's reader.
class PngDecoder {
public:
    // declined: not a PNG, or one for Qt's reader (the device is back where it was); damaged: a PNG that
    // cannot be read to its end; tooLarge: its pixels would pass the allocation limit.
    enum class Failure { declined, damaged, tooLarge };

    struct Decoded {
        QImage image;
        QSize stored; // the picture's own size, before any reduction
    };

    static bool recognizes(QByteArrayView head);
    // `maxPixelSize` above 0: a picture whose longer side is at least twice that is reduced by a whole
    // factor as it is read, to no less than that side; the caller scales it to the exact size. `straight`:
    // a picture with alpha read whole is kept in ARGB32 as stored, its colour not multiplied by its alpha, so
    // that writing it again keeps every level.
    static std::variant<Decoded, Failure> decode(QIODevice& device, int maxPixelSize = 0, bool straight = false);
};

} // namespace vesk
