#include "platform/media/MicrophoneAccess.h"

#include "platform/media/PulseAudioSource.h"

namespace vesk::MicrophoneAccess {

Answer ask()
{
    media::PulseAudioSource probe(media::PulseAudioSource::Device::Microphone, QStringLiteral("Vesk"),
                                   [](std::chrono::nanoseconds, std::span<const float>) {}, {});
    try {
        probe.start();
    } catch (const std::exception&) {
        return probe.reachedServer() ? Answer::denied : Answer::noSoundServer;
    }
    probe.stop();
    return Answer::granted;
}

} // namespace vesk::MicrophoneAccess
