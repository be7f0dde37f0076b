#include "platform/media/MicrophoneAccess.h"

#include "platform/media/PulseAudioSource.h"

namespace vesk::MicrophoneAccess {

bool granted()
{
    media::PulseAudioSource probe(media::PulseAudioSource::Device::Microphone, QStringLiteral("Vesk"),
                                   [](std::chrono::nanoseconds, std::span<const float>) {}, {});
    try {
        probe.start();
    } catch (const std::exception&) {
        return false;
    }
    probe.stop();
    return true;
}

} // namespace vesk::MicrophoneAccess
