#pragma once

#include "platform/media/AudioOutput.h"
#include "platform/media/Time.h"

#include <memory>

namespace vesk::media {

// Sound through the PulseAudio (or PipeWire) server of the session.
class PulseAudioOutput : public AudioOutput {
public:
    // Null when no sound server answers. `buffer` is how much sound the server is given ahead: a short one keeps
    // pictures and sound close after play and seek, a long one plays on through a busy moment of this process.
    static std::unique_ptr<PulseAudioOutput> connect(const Time& buffer = Time(1, 10));
    ~PulseAudioOutput() override;

    bool start(Fill fill) override;
    void stop() override;
    Time now() const override;

private:
    struct State;
    explicit PulseAudioOutput(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace vesk::media
