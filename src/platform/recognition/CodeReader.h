#pragma once

#include <QImage>
#include <QStringList>

namespace vesk {

// Text payloads of every barcode and QR code in a picture, through ZXing (all formats, trying harder).
class CodeReader {
public:
    // `page` is an 8-bit grey picture.
    static QStringList read(const QImage& page);
};

} // namespace vesk
