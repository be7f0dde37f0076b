#pragma once

#include "platform/media/AudioOutput.h"

#include <memory>

namespace vesk::media {

// Sound through the PulseAudio (or PipeWire) server of the session.
class PulseAudioOutput : public AudioOutput {
public:
    // Null when no sound server answers.
    static std::unique_ptr<PulseAudioOutput> connect();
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
