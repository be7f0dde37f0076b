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
    virtual RecognizedContent recognize(const QImage& image) = 0;
};

} // namespace vesk
