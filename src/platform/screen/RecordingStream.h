#pragma once

#include "platform/screen/ScreenStream.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace vesk {

// A screen stream with a recording output that writes one MP4 file: what one recorded part runs. The events
// may come on any thread; none of them comes before startCapture().
class RecordingStream {
public:
    struct Events {
        // The output wrote its first frame: the file is being recorded.
        std::function<void()> didStartRecording;
        // The output finished the file.
        std::function<void()> didFinishRecording;
        // The output failed with this sentence.
        std::function<void(const QString&)> didFailRecording;
        // The stream stopped on its own with this sentence, or its output had no room for more and keeps what it
        // wrote (didFinishRecording follows).
        std::function<void(const QString&)> didStopWithError;
        // Something is left out of the recording (a sound source that cannot be recorded), with its sentence.
        std::function<void(const QString&)> warning;
    };

    // Makes an idle stream recording `configuration` into the file at `path`; throws when it cannot.
    using Maker = std::function<std::unique_ptr<RecordingStream>(const ScreenStream::Configuration& configuration,
                                                                 const QString& path, Events events)>;

    virtual ~RecordingStream() = default;

    // What a stopped stream recorded: how long it was asked to, from its beginning to its end, and whether no
    // picture of that time is in its file (one of a later moment stands in: a movie has a picture). For one begun
    // at a moment given (a Resume), how long from it no picture came: its file starts at its first picture.
    struct Span {
        std::chrono::nanoseconds length{0};
        bool pictureless = false;
        std::chrono::nanoseconds unpictured{0};
    };

    // Before startCapture(): called on the stream's thread with the host-clock time of every frame.
    virtual void addFrameObserver(ScreenStream::FrameObserver observer) = 0;
    // Before startCapture(): the recording begins at this steady-clock time, a moment ago, as far as the stream
    // still holds what came since; else when it starts.
    virtual void beginAt(std::chrono::nanoseconds hostTime) { Q_UNUSED(hostTime); }
    // Starts grabbing; throws when the screen cannot be recorded.
    virtual QCoro::Task<> startCapture() = 0;
    // The recording's sound sources and the take's sound, for a stream whose configuration has them come later
    // (`soundLater`): before startCapture() they are recorded from the start, after it from now on.
    virtual void hear(std::shared_ptr<media::RecordingSoundSources> sound, std::shared_ptr<media::TakeSound> takeSound)
    {
        Q_UNUSED(sound);
        Q_UNUSED(takeSound);
    }
    // The recording ends at this steady-clock time: frames grabbed after it and sound after it are left out,
    // however late stopCapture() comes. Takes effect at once, on any thread.
    virtual void endAt(std::chrono::nanoseconds hostTime) = 0;
    // Stops grabbing and lets the output finish its file; returns once nothing runs any more.
    virtual QCoro::Task<> stopCapture() = 0;
    // After stopCapture(): what it recorded.
    virtual Span recorded() const { return {}; }
};

} // namespace vesk
