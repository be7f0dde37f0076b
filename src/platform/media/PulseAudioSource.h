#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace vesk::media {

// Records one PulseAudio source as interleaved stereo float samples at 48 kHz, on the sound server's own
// thread. System audio is the monitor of the default sink, the microphone the default source. Works on
// PipeWire's PulseAudio layer too.
class PulseAudioSource {
public:
    enum class Device { SystemAudio, Microphone };

    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;

    // The recording of a source ending early, after it started.
    struct Loss {
        Device device;
        // The host-clock time at which it ended.
        std::chrono::nanoseconds hostTime;
        // Why, as the start of a sentence: "The sound server stopped".
        QString reason;

        // What the recording is left without: "system audio", "microphone audio".
        QString sound() const;
    };

    // Samples with the host-clock time (steady_clock, since its epoch) at which the first of them was heard.
    // Called on the sound server's thread.
    using SampleHandler = std::function<void(std::chrono::nanoseconds hostTime, std::span<const float> interleaved)>;
    // The source stopped after start; no samples follow.
    using FailureHandler = std::function<void(const Loss& loss)>;

    PulseAudioSource(Device device, QString streamName, SampleHandler onSamples, FailureHandler onFailure);
    ~PulseAudioSource();
    PulseAudioSource(const PulseAudioSource&) = delete;
    PulseAudioSource& operator=(const PulseAudioSource&) = delete;

    // Connects and starts recording; throws PlatformError with a sentence naming the device when there is
    // no sound server or no such device. A server that does not answer is waited for up to `answerWithin`,
    // else as long as the sound server's client library waits for any answer (30 s).
    void start(std::optional<std::chrono::milliseconds> answerWithin = std::nullopt);
    // Returns once no handler runs any more.
    void stop();
    Device device() const;
    // Whether the last start() reached the sound server, even when it then failed.
    bool reachedServer() const;
    // Whether the last start() failed because a sound server took its requests and answered none in time (within
    // `answerWithin` or the client library's time-out, or before abandonStarts()): a server stopped or hung,
    // rather than one that refused or none at all.
    bool serverSilent() const;

    // Whether a system-audio recording of this process runs now. Vesk's own playback plays silence meanwhile:
    // the application's own sounds are never recorded.
    static bool recordingSystemAudio();
    // The application is ending: every start under way or to come fails at once with its sentence, rather than
    // wait for a sound server that does not answer. Any thread.
    static void abandonStarts();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
