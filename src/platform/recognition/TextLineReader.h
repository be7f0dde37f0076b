#pragma once

#include <QImage>
#include <QStringList>

namespace vesk {

// Text lines of a picture in reading order, through Tesseract's LSTM engine with the English data.
class TextLineReader {
public:
    // `page` is an 8-bit grey picture, let go of as soon as the engine has its copy. Throws PlatformError
    // when the engine or its data is missing.
    static QStringList read(QImage page);
};

} // namespace vesk
