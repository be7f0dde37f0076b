#pragma once

#include <QByteArray>
#include <QImage>

#include <variant>

namespace vesk {

// PNG bytes of a picture, written with libpng directly so the encoder's costly choices are ours: fast
// compression and one fixed row filter instead of trying all five on every row. An opaque picture is
// written without its alpha channel. Colour space, resolution, offset and text go along as Qt's own writer
// writes them; pixels are stored as 8-bit channels.
class PngEncoder {
public:
    // Why there are no bytes: the encoder could not be made, or the picture could not be written (a null
    // picture among them).
    enum class Failure { cannotStart, cannotEncode };

    static std::variant<QByteArray, Failure> encode(const QImage& image);
};

} // namespace vesk
