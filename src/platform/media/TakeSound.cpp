/*
 * Lines up sources that deliver at their own pace into gapless tracks and mixes them as far as all
 * have come. Samples are trimmed or padded to the source's next position, written to its own track
 * and, with several sources, kept until the slowest has caught up; then they are summed, limited
 * and written as the mix. One lock guards the shared state. After the first error nothing more is
 * added, and finish() reports it; the length moves only when a part ends.
 */
#include "platform/media/TakeSound.h"

#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/VideoWriter.h"

#include <algorithm>
#include <cerrno>

namespace vesk::media {

namespace {

template <typename Track>
bool behind(const Track& a, const Track& b)
{
    return a.next < b.next;
}

} // namespace

TakeSound::TakeSound(const QString& path, const std::vector<QString>& names)
    : path_(path)
    , tracks_(names.size())
{
    VideoWriter::Settings settings;
    settings.size = QSize();
    settings.sampleRate = sampleRate;
    settings.audioNames = names;
    // append() and mix() test for two sources in the same way: the mix takes track 0 and each
    // source's track moves up by one.
    if (names.size() >= 2) settings.audioNames.insert(settings.audioNames.begin(), Asset::mixName());
    settings.audioTracks = int(settings.audioNames.size());
    settings.fastStart = false;
    // What was heard stays playable when Vesk dies before the take ends.
    settings.fragmented = true;
    writer_ = std::make_unique<VideoWriter>(path, settings);
}

TakeSound::~TakeSound() = default;

qint64 TakeSound::length() const
{
    std::lock_guard guard(lock_);
    return length_;
}

void TakeSound::add(int source, qint64 position, std::span<const float> interleaved)
{
    std::lock_guard guard(lock_);
    if (finished_ || !error_.isEmpty() || source < 0 || source >= sources()) return;
    try {
        Track& track = tracks_[size_t(source)];
        silence(size_t(source), position);
        // With `next` at 48000 and `position` at 47000, 1000 frames (2000 values) are already held
        // and skipped; once a gap has been padded the difference is 0.
        const size_t skip = size_t(std::max<qint64>(0, track.next - position)) * channels;
        if (skip < interleaved.size())
            append(size_t(source), interleaved.subspan(skip, (interleaved.size() - skip) / channels * channels));
        const qint64 lead = std::max_element(tracks_.begin(), tracks_.end(), behind<Track>)->next;
        // A lead of 600000 pads the others to 120000, which lets mix() advance past a quiet
        // source.
        for (size_t other = 0; other < tracks_.size(); ++other) silence(other, lead - lagLimit);
        mix();
    } catch (const std::exception& error) {
        fail(error);
    }
}

void TakeSound::endPart(qint64 position)
{
    std::lock_guard guard(lock_);
    if (finished_ || !error_.isEmpty()) return;
    try {
        for (size_t source = 0; source < tracks_.size(); ++source) silence(source, position);
        mix();
        length_ = std::max(length_, position);
    } catch (const std::exception& error) {
        fail(error);
    }
}

void TakeSound::finish()
{
    std::lock_guard guard(lock_);
    if (finished_) {
        if (!error_.isEmpty()) throw PlatformError(error_);
        return;
    }
    // Set before writing, so that a failed attempt is not repeated: a later call throws the stored
    // error.
    finished_ = true;
    if (error_.isEmpty()) {
        try {
            writer_->finish(Time(length_, sampleRate));
        } catch (const std::exception& error) {
            fail(error);
        }
    }
    if (error_.isEmpty()) return;
    // What was heard before the failure is kept where the sound would be.
    try {
        // A second failure here is swallowed so that the caller gets the first error.
        writer_->keepFragments();
    } catch (const std::exception&) {
    }
    throw PlatformError(error_);
}

void TakeSound::append(size_t source, std::span<const float> interleaved)
{
    if (interleaved.empty()) return;
    Track& track = tracks_[source];
    const bool mixed = tracks_.size() >= 2;
    writer_->addAudio(int(source) + (mixed ? 1 : 0), Time(track.next, sampleRate), interleaved);
    if (mixed) track.unmixed.insert(track.unmixed.end(), interleaved.begin(), interleaved.end());
    track.next += qint64(interleaved.size()) / channels;
}

void TakeSound::silence(size_t source, qint64 until)
{
    static const std::vector<float> second(size_t(sampleRate * channels), 0.0f);
    // A source may stay silent for long: a second at a time.
    for (Track& track = tracks_[source]; track.next < until;) {
        // A gap of 100000 frames is written as 48000, 48000 and 4000.
        const qint64 frames = std::min<qint64>(sampleRate, until - track.next);
        append(source, std::span<const float>(second).first(size_t(frames * channels)));
    }
}

void TakeSound::mix()
{
    if (tracks_.size() < 2) return;
    // No source's `next` lies below this, so each `unmixed` holds at least the `values` samples
    // that the sum reads and then erases.
    const qint64 until = std::min_element(tracks_.begin(), tracks_.end(), behind<Track>)->next;
    if (until <= mixed_) return;
    const size_t values = size_t(until - mixed_) * channels;
    mixing_.assign(values, 0.0f);
    for (Track& track : tracks_) {
        std::transform(mixing_.begin(), mixing_.end(), track.unmixed.begin(), mixing_.begin(), std::plus<float>());
        track.unmixed.erase(track.unmixed.begin(), track.unmixed.begin() + std::ptrdiff_t(values));
    }
    // Each stretch passes once and in order, since the limiter carries its gain from one to the
    // next.
    limiter_.apply(mixing_);
    writer_->addAudio(0, Time(mixed_, sampleRate), mixing_);
    mixed_ = until;
}

void TakeSound::fail(const std::exception& error)
{
    // No room for the file is said without its path, which the sentence that keeps what was written gives.
    const auto* platform = dynamic_cast<const PlatformError*>(&error);
    // 0 matches none of the three codes below, so an error of another type keeps its own text.
    const int code = platform ? platform->code().value() : 0;
    error_ = code == ENOSPC || code == EDQUOT || code == EFBIG
                 ? QStringLiteral("Could not write the recording’s sound: %1.").arg(PlatformError::reason(code))
                 : QString::fromUtf8(error.what());
}

} // namespace vesk::media
