#pragma once

#include <QImage>
#include <QStringList>

namespace vesk {

// What on-device recognition found in a picture: text lines in reading order, then the payloads of the
// barcodes and QR codes in the order they were found.
struct RecognizedContent {
    QStringList lines;
    QStringList payloads;
};

// Reads text and codes in a picture. Synchronous and slow: call it off the main thread. Safe to call from
// several threads at once.
class Recognizer {
public:
    virtual ~Recognizer() = default;
    // The picture is let go of as soon as the readers have their own copy: handed over as the last
    // reference, a large picture is not held through the whole, slow recognition.
    virtual RecognizedContent recognize(QImage image) = 0;
};

} // namespace vesk
