#pragma once

#include "platform/recognition/TextObservation.h"

#include <QImage>

#include <atomic>

namespace vesk {

// Text lines of a picture with their word boxes, through Tesseract's layout analysis and LSTM engine.
class TextObservationReader {
public:
    // Synchronous: call it off the main thread. Setting `stop` from any thread ends a running recognition
    // within a few words, with what was read so far. Throws PlatformError when the engine fails.
    static QList<TextObservation> read(const QImage& picture, const std::atomic<bool>& stop);
};

} // namespace vesk
