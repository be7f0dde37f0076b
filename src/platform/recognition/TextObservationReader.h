#pragma once

#include "platform/recognition/TextObservation.h"

#include <QImage>

#include <atomic>

namespace vesk {

// Text lines of a picture with their word boxes in reading order, through Tesseract's layout analysis and
// LSTM engine. Words that stand in one line on screen are read as one line, also where the layout analysis
// took them for columns.
class TextObservationReader {
public:
    // Synchronous: call it off the main thread. The picture is let go of as soon as the engine has its copy.
    // Setting `stop` from any thread ends a running recognition within a few words, with what was read so
    // far. Throws PlatformError when the engine fails.
    static QList<TextObservation> read(QImage picture, const std::atomic<bool>& stop);
};

} // namespace vesk
