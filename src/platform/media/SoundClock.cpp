/*
 * Turns each read into an estimate of when sample 0 was recorded, and keeps a run of estimates
 * that agree with the run's first. A run that is long enough sets or moves the anchor, from which
 * sample times are counted at the nominal rate.
 */
#include "platform/media/SoundClock.h"

namespace vesk::media {

SoundClock::SoundClock(int sampleRate)
    : rate_(sampleRate)
{
}

std::chrono::nanoseconds SoundClock::start(std::chrono::nanoseconds hostTime, std::chrono::nanoseconds latency,
                                           qint64 sample) const
{
    // At 48 kHz, sample 4800 read at 1000 ms with 20 ms latency puts sample 0 at 880 ms.
    return hostTime - latency - std::chrono::nanoseconds(sample * 1'000'000'000 / rate_);
}

void SoundClock::observe(std::chrono::nanoseconds hostTime, std::chrono::nanoseconds latency, qint64 sample, bool decide)
{
    const std::chrono::nanoseconds estimate = start(hostTime, latency, sample);
    if (agreeing_ > 0 && std::chrono::abs(estimate - candidate_) <= agreement) {
        ++agreeing_;
    } else {
        candidate_ = estimate;
        candidateRead_ = hostTime;
        agreeing_ = 1;
    }
    // The first anchor needs only the count of reads; moving it also needs the time span.
    const bool settled = agreeing_ >= agreeingReads && (!anchor_ || hostTime - candidateRead_ >= agreementSpan);
    if (settled && (!anchor_ || std::chrono::abs(*anchor_ - candidate_) > agreement)) anchor_ = candidate_;
    if (!anchor_ && decide) anchor_ = estimate;
}

std::chrono::nanoseconds SoundClock::timeOf(qint64 sample) const
{
    return anchor_.value_or(std::chrono::nanoseconds(0)) + std::chrono::nanoseconds(sample * 1'000'000'000 / rate_);
}

bool SoundClock::fitsBetter(std::chrono::nanoseconds hostTime, qint64 sample, std::chrono::nanoseconds latency,
                            std::chrono::nanoseconds other) const
{
    if (!anchor_) return false;
    return std::chrono::abs(start(hostTime, latency, sample) - *anchor_) < std::chrono::abs(start(hostTime, other, sample) - *anchor_);
}

} // namespace vesk::media
