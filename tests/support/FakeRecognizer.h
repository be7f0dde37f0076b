#pragma once

#include "platform/recognition/Recognizer.h"

#include <QThread>

#include <atomic>
#include <optional>

namespace vesk::test {

// Answers every picture with set content, or throws a set error; remembers the thread it ran on.
class FakeRecognizer : public Recognizer {
public:
    RecognizedContent recognize(QImage image) override;

    RecognizedContent content;
    std::optional<QString> failure;
    std::atomic<QThread*> lastThread = nullptr;
    // The scheduling policy of the thread that recognised the last picture.
    std::atomic<int> lastPolicy = -1;
    std::atomic<int> calls = 0;
    // Whether the last picture came as the only reference to its pixels.
    std::atomic<bool> onlyReference = false;
};

} // namespace vesk::test
