#pragma once

#include "platform/media/Composition.h"
#include "platform/media/SoundLimiter.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vesk::media {

// The sound of a composition: every sound track one hears (the file's mix where it has one, else each track)
// decoded, placed at its segments' times and summed into interleaved float stereo at 48 kHz, each at its own
// level where the sum fits full scale, limited (not clipped) where it does not, silent where no track sounds. One
// thread at a time.
class AudioMix {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Throws PlatformError when a sound track cannot be opened.
    explicit AudioMix(const Composition& composition);
    ~AudioMix();
    AudioMix(const AudioMix&) = delete;
    AudioMix& operator=(const AudioMix&) = delete;

    // Reading goes on from this composition time.
    void seek(const Time& time);
    // Fills up to `frames` stereo frames from the current time; fewer only at the composition's end. A
    // track that cannot be decoded further stays silent.
    size_t read(float* samples, size_t frames);
    // The same, from the current time up to `end`, handed to `deliver` with the time of its first sample.
    void readUntil(const Time& end, const std::function<void(const Time& time, std::span<const float> samples)>& deliver);

private:
    struct TrackReader;
    std::vector<std::unique_ptr<TrackReader>> tracks_;
    qint64 position_ = 0; // in samples of the composition
    qint64 end_ = 0;
    std::vector<float> buffer_; // what readUntil hands on
    SoundLimiter limiter_{kSampleRate};
};

} // namespace vesk::media
