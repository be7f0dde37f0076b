#pragma once

#include <QString>

#include <vector>

namespace vesk::test {

// One sound track of a movie, decoded by ffmpeg, and what a steady tone in it shows.
struct SoundTrackSamples {
    static constexpr int sampleRate = 48000;

    // The track at `index` among the file's sound tracks as samples of its first channel from the movie's start,
    // a late start filled with silence; empty when ffmpeg cannot read it.
    static std::vector<float> read(const QString& path, int index);

    // The longest run of samples, in seconds, that stay below `quiet` in size, and where it begins: a steady
    // tone crosses zero within a sample or two, so a longer run is a drop in the sound.
    struct Drop {
        double seconds = 0;
        double at = 0;
    };
    static Drop longestDrop(const std::vector<float>& samples, float quiet);

    // The strength of one frequency in the samples from `from` for `count` samples (Goertzel): half the
    // amplitude of a sine of that frequency.
    static double strength(const std::vector<float>& samples, double frequency, size_t from = 0, size_t count = 0);

    // Two tracks played together, sample by sample, as long as the shorter: what a mix of the two holds.
    static std::vector<float> added(const std::vector<float>& first, const std::vector<float>& second);
};

} // namespace vesk::test
