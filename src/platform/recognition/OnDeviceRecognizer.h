#pragma once

#include "platform/recognition/Recognizer.h"

namespace vesk {

// Text through Tesseract and codes through ZXing, on the calling thread.
class OnDeviceRecognizer : public Recognizer {
public:
    RecognizedContent recognize(QImage image) override;
};

} // namespace vesk
