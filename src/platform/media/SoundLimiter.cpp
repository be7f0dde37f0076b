#include "platform/media/SoundLimiter.h"

#include <algorithm>
#include <cmath>

namespace vesk::media {

namespace {

// The gain stays down this long after the last loud peak, longer than a period of any sound one hears, so a loud
// tone is turned down evenly rather than flattened at every crest; then it comes back with the release's time
// constant.
constexpr double holdSeconds = 0.05;
constexpr double releaseSeconds = 0.08;

} // namespace

SoundLimiter::SoundLimiter(int sampleRate)
    : hold_(int(holdSeconds * sampleRate))
    , release_(float(1 - std::exp(-1.0 / (releaseSeconds * sampleRate))))
{
}

void SoundLimiter::apply(std::span<float> interleaved)
{
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        if (held_ > 0) --held_;
        else gain_ += (1 - gain_) * release_;
        const float peak = std::max(std::abs(interleaved[i]), std::abs(interleaved[i + 1]));
        if (peak * gain_ >= ceiling) gain_ = ceiling / peak;
        // While the sum itself passes the ceiling the gain stays where it is, so its crests are not flattened one
        // by one; once it would fit, the gain comes back.
        if (peak >= ceiling) held_ = hold_;
        interleaved[i] *= gain_;
        interleaved[i + 1] *= gain_;
    }
}

} // namespace vesk::media
