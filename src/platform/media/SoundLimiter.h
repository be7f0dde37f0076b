#pragma once

#include <span>

namespace vesk::media {

// Keeps a sum of sounds (interleaved stereo) within full scale without clipping: where the sum would pass the
// ceiling, the gain of both channels drops at once to hold it there, stays while the sum is loud, and comes
// back to 1 over a fraction of a second once it is not; sound that fits passes unchanged, each source at its own
// level. One stream of samples per limiter.
class SoundLimiter {
public:
    static constexpr float ceiling = 0.98f;

    explicit SoundLimiter(int sampleRate);

    void apply(std::span<float> interleaved);
    // The next samples do not follow the ones before (a seek).
    void reset()
    {
        gain_ = 1;
        held_ = 0;
    }

private:
    // Stereo frames the gain stays down after the sum last reached the ceiling.
    int hold_;
    // How much of the way back to full gain each stereo frame goes after that.
    float release_;
    float gain_ = 1;
    int held_ = 0;
};

} // namespace vesk::media
