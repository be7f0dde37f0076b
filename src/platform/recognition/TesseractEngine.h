#pragma once

#include <QImage>

namespace tesseract {
class TessBaseAPI;
}

namespace vesk {

// The Tesseract engine of the calling thread, with the English data, started on first use. An engine must
// never be shared between threads, so each thread gets its own.
class TesseractEngine {
public:
    // Throws PlatformError when the engine or its data is missing.
    static tesseract::TessBaseAPI& forThisThread();
    // Hands an 8-bit grey picture to the engine, doubled when it is small, and returns that scale; the
    // engine's boxes are in pixels of the scaled picture. The engine keeps a copy of its own, so neither
    // picture is needed once this returns.
    static int setPage(tesseract::TessBaseAPI& api, const QImage& page, QImage& scaled);
};

} // namespace vesk
