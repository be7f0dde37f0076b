#include "platform/media/MicrophoneAccess.h"

#include "platform/media/PulseAudioSource.h"

namespace vesk::MicrophoneAccess {

namespace {

// A live sound server answers a new client within milliseconds, also on two cores busy with the recording's own
// work (16 ms at the most measured there); one stopped or hung holds the question for the client library's 30 s.
// The question is not the recording: its sources wait on for a slow server, and join the take once it answers.
constexpr std::chrono::milliseconds answerWithin{2000};

} // namespace

Answer ask()
{
    media::PulseAudioSource probe(media::PulseAudioSource::Device::Microphone, QStringLiteral("Vesk"),
                                   [](std::chrono::nanoseconds, std::span<const float>) {}, {});
    try {
        probe.start(answerWithin);
    } catch (const std::exception&) {
        if (probe.serverSilent()) return Answer::unanswered;
        return probe.reachedServer() ? Answer::denied : Answer::noSoundServer;
    }
    probe.stop();
    return Answer::granted;
}

} // namespace vesk::MicrophoneAccess
