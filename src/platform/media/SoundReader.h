#pragma once

// Shared by the media module's sources; never included outside src/platform/media.

#include "platform/media/Av.h"
#include "platform/media/TimeRange.h"

#include <functional>
#include <span>
#include <vector>

struct SwrContext;

namespace vesk::media {

// Decodes one sound track of a file as 48 kHz interleaved stereo. Stretches asked for in order carry on
// decoding where the last one ended, so no packet is decoded twice and the sound has no seams; any other
// stretch seeks.
class SoundReader {
public:
    static constexpr int sampleRate = 48000;

    // Throws PlatformError when the track cannot be opened.
    SoundReader(const QString& path, int stream);

    // Calls `deliver` with the samples of `range` (source times) that the track has, with their time.
    void read(const TimeRange& range, const std::function<void(const Time&, std::span<const float>)>& deliver,
              const std::function<void()>& checkCancelled = {});

private:
    // Appends the next decoded frame to the buffer, placed by its time; false at the end of the track.
    bool decodeMore(const std::function<void()>& checkCancelled);

    av::Input input_;
    AVStream* stream_;
    av::Codec decoder_;
    struct ResamplerFreer {
        void operator()(SwrContext* context) const;
    };
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    av::Packet packet_ = av::packet();
    av::Frame frame_ = av::frame();
    std::vector<float> converted_;
    std::vector<float> buffer_; // decoded samples from `first_` on
    int64_t first_ = 0;
    bool positioned_ = false;
    bool ended_ = false;
};

} // namespace vesk::media
