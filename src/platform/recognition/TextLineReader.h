#pragma once

#include <QImage>
#include <QStringList>

namespace vesk {

// Text lines of a picture in reading order, through Tesseract's LSTM engine with the English data.
class TextLineReader {
public:
    // `page` is an 8-bit grey picture. Throws PlatformError when the engine or its data is missing.
    static QStringList read(const QImage& page);
};

} // namespace vesk
