#include "platform/media/SoundLimiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vesk::media {
namespace {

constexpr int limiterRate = 48000;

// `seconds` of a stereo sine of `amplitude`.
std::vector<float> sine(double amplitude, double seconds)
{
    std::vector<float> samples(size_t(seconds * limiterRate) * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i) {
        samples[2 * i] = samples[2 * i + 1] = float(amplitude * std::sin(2 * std::numbers::pi * 440 * double(i) / limiterRate));
    }
    return samples;
}

float peak(const std::vector<float>& samples, size_t from = 0)
{
    float most = 0;
    for (size_t i = from; i < samples.size(); ++i) most = std::max(most, std::abs(samples[i]));
    return most;
}

// A sum that fits full scale passes unchanged; a louder one is held under the ceiling, never clipped flat, and
// once it is quiet again the sound comes back at its own level.
TEST(MediaSoundLimiter, KeepsASumUnderFullScaleAndLeavesAQuietOneAsItIs)
{
    for (const double amplitude : {0.3, 0.97}) {
        SoundLimiter limiter(limiterRate);
        const std::vector<float> quiet = sine(amplitude, 0.5);
        std::vector<float> passed = quiet;
        limiter.apply(passed);
        EXPECT_EQ(passed, quiet) << amplitude;
    }
    SoundLimiter limiter(limiterRate);
    std::vector<float> loud = sine(1.8, 1.0);
    limiter.apply(loud);
    EXPECT_LE(peak(loud), SoundLimiter::ceiling + 1e-6f);
    // Limited, not clipped: after the first crest the loud tone is turned down evenly, its crests round.
    size_t run = 0, longest = 0;
    for (size_t i = limiterRate / 100 * 2; i < loud.size(); i += 2) {
        run = std::abs(loud[i]) > SoundLimiter::ceiling - 1e-3f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 2u);
    EXPECT_NEAR(peak(loud, loud.size() / 2), SoundLimiter::ceiling, 0.01);
    std::vector<float> after = sine(0.5, 1.0);
    limiter.apply(after);
    EXPECT_NEAR(peak(after, after.size() / 2), 0.5, 0.005);
}

} // namespace
} // namespace vesk::media
