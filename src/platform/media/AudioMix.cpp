/*
 * Sums the segments of a composition's sound tracks into one run of interleaved stereo floats. The
 * constructor opens a reader for each heard track that has segments. read() adds the part of each
 * segment that overlaps the requested window into a zeroed buffer, passes the sum through the
 * limiter and moves the position on. Reads that follow one another continue in both position and
 * limiter state; seek() sets the first and resets the second.
 */
#include "platform/media/AudioMix.h"

#include "platform/PlatformError.h"
#include "platform/media/SoundReader.h"

#include <algorithm>

namespace vesk::media {

namespace {

qint64 samplesOf(const Time& time)
{
    return time.converted(AudioMix::kSampleRate).value();
}

} // namespace

struct AudioMix::TrackReader {
    Composition::Track track;
    SoundReader reader;
    // A track that cannot be decoded further stays silent rather than stopping the others.
    bool broken = false;
};

AudioMix::AudioMix(const Composition& composition)
    : end_(samplesOf(composition.duration()))
{
    const std::vector<Asset::Track> heard = composition.asset().heardTracks();
    for (const Composition::Track& track : composition.tracks()) {
        const bool isHeard = std::any_of(heard.begin(), heard.end(), [&track](const Asset::Track& sound) { return sound.stream == track.stream; });
        if (track.kind == Asset::Kind::Audio && isHeard && !track.segments.empty())
            tracks_.push_back(std::make_unique<TrackReader>(TrackReader{track, SoundReader(composition.asset().path(), track.stream)}));
    }
}

AudioMix::~AudioMix() = default;

void AudioMix::seek(const Time& time)
{
    position_ = std::max<qint64>(0, samplesOf(time));
    limiter_.reset();
}

size_t AudioMix::read(float* samples, size_t frames)
{
    // A position at or past the end gives a count of 0, so nothing is written and the position
    // stays.
    const qint64 count = std::clamp<qint64>(end_ - position_, 0, qint64(frames));
    std::fill(samples, samples + count * kChannels, 0.0f);
    for (const auto& reader : tracks_) {
        for (const Composition::Segment& segment : reader->track.segments) {
            const qint64 at = samplesOf(segment.at);
            const qint64 from = std::max(position_, at);
            // From position 48000 with a count of 4800, a segment at 50000 that runs on past the
            // window gives 50000 to 52800, written 2000 frames into the buffer.
            const qint64 to = std::min(position_ + count, at + samplesOf(segment.source.duration));
            if (from >= to) continue;
            if (reader->broken) continue;
            const qint64 source = samplesOf(segment.source.start) + (from - at);
            float* out = samples + (from - position_) * kChannels;
            const auto add = [out, source](const Time& time, std::span<const float> sound) {
                // Sound is placed by its own time on the source's timeline, so a stretch the
                // reader leaves out stays silent.
                float* into = out + (samplesOf(time) - source) * kChannels;
                for (size_t i = 0; i < sound.size(); ++i) into[i] += sound[i];
            };
            try {
                reader->reader.read(TimeRange{Time(source, kSampleRate), Time(to - from, kSampleRate)}, add);
            } catch (const PlatformError&) {
                // Samples added before the failure stay in the sum; seek() does not clear the
                // mark.
                reader->broken = true;
            }
        }
    }
    limiter_.apply(std::span<float>(samples, size_t(count * kChannels)));
    position_ += count;
    return size_t(count);
}

void AudioMix::readUntil(const Time& end, const std::function<void(const Time& time, std::span<const float> samples)>& deliver)
{
    // Taken before read(), which moves the position.
    const Time from(position_, kSampleRate);
    buffer_.resize(size_t(std::max<qint64>(0, samplesOf(end) - position_)) * kChannels);
    const size_t count = read(buffer_.data(), buffer_.size() / kChannels);
    if (count > 0) deliver(from, std::span<const float>(buffer_.data(), count * kChannels));
}

} // namespace vesk::media
