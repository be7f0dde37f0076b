#pragma once

#include <QImage>
#include <QList>
#include <QPolygon>
#include <QString>

namespace vesk {

// Barcodes and QR codes in a picture, through ZXing (all formats, trying harder), dark on light and light on
// dark (a code drawn by a dark theme).
class CodeReader {
public:
    struct Code {
        QString payload;
        QPolygon outline; // the code's four corners in picture pixels
        bool lightOnDark = false;
    };

    // `page` is an 8-bit grey picture. Codes without a text payload are left out.
    static QList<Code> read(const QImage& page);
};

} // namespace vesk
