#pragma once

#include <QByteArray>
#include <QStringList>

namespace vesk {

// The text lines Tesseract reads from a picture file by itself, as the `tesseract` program does with
// `--psm N`: the file's own pixels and resolution, no preparation of ours. The yardstick the recogniser is
// measured against in tests and benchmarks.
class EngineAlone {
public:
    // `pictureFile` is the encoded file (PNG, JPEG...); `pageSegmentation` is Tesseract's page segmentation
    // mode (3 whole page, 6 one block). Lines in the engine's order, empty ones left out. Throws PlatformError
    // when the engine or its data is missing, or the file is not a picture.
    static QStringList lines(const QByteArray& pictureFile, int pageSegmentation);
};

} // namespace vesk
