#pragma once

#include "platform/screen/RecordingStream.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

// Screen recording streams that a test scripts: whether making and starting them fails, whether and when they
// report that the file started and finished, which frames they deliver and what file they leave at the path.
class FakeRecordingStreams {
public:
    struct Script {
        std::optional<QString> makeError;
        std::optional<QString> startError;
        // Reports the start while startCapture() still runs, before the segment waits for it.
        bool startEarly = false;
        // Reports the start once startCapture() returned.
        bool reportStart = true;
        // On stop: copies `fixture` (when set) to the path, then reports the end.
        bool reportFinish = true;
        QString fixture;
        // Host times delivered to the frame observers when capture starts.
        std::vector<std::chrono::nanoseconds> frames;
    };

    // One stream that was made.
    struct Made {
        QString path;
        ScreenStream::Configuration configuration;
        RecordingStream::Events events;
        std::vector<ScreenStream::FrameObserver> observers;
        int starts = 0;
        int stops = 0;
        // Where the part was asked to end, when it was.
        std::optional<std::chrono::nanoseconds> endedAt;
    };

    Script script;
    std::vector<std::shared_ptr<Made>> made;

    RecordingStream::Maker maker();
};

} // namespace vesk::test
