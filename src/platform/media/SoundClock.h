#pragma once

#include <QtGlobal>

#include <chrono>
#include <optional>

namespace vesk::media {

// The host-clock times of a sound stream's samples. The samples come at the stream's own steady rate, but the
// reads that hand them over come whenever the server and the scheduler get to them, and the latency the
// server reports slides for a while whenever it changes its buffering (the stream starting, another program
// starting to play on the same device). Each read gives an estimate of when the stream's first sample was
// recorded; a sample's time is counted from an estimate that later reads agree on, and moves to a new one only
// once the reads have settled on it: sound keeps its length and lies where it was heard, and a change in the
// server's buffering moves it once rather than stretching it.
class SoundClock {
public:
    explicit SoundClock(int sampleRate);

    // A read at `hostTime` that hands over the samples from `sample` on, the first of which the server says it
    // recorded `latency` earlier (negative for a monitor's sound that is yet to be heard). With `decide`, a
    // clock whose reads have not agreed yet takes this one as it is, so that sound held back for too long gets a time.
    void observe(std::chrono::nanoseconds hostTime, std::chrono::nanoseconds latency, qint64 sample, bool decide = false);
    // Whether samples have a time yet.
    bool known() const { return anchor_.has_value(); }
    // When `sample` was recorded, once known().
    std::chrono::nanoseconds timeOf(qint64 sample) const;
    // Whether a read at `hostTime` of the samples from `sample` on puts them nearer their time with `latency` than
    // with `other`; false while no time is known.
    bool fitsBetter(std::chrono::nanoseconds hostTime, qint64 sample, std::chrono::nanoseconds latency,
                    std::chrono::nanoseconds other) const;

    // Reads agree when their estimates lie this close together.
    static constexpr std::chrono::microseconds agreement{3000};
    // Reads that must agree in a row to settle.
    static constexpr int agreeingReads = 3;
    // A known time moves only once its reads agree over this long: a server that a busy machine held back hands
    // over what it heard meanwhile in a burst of reads within a millisecond, which are one reading.
    static constexpr std::chrono::milliseconds agreementSpan{20};

private:
    std::chrono::nanoseconds start(std::chrono::nanoseconds hostTime, std::chrono::nanoseconds latency, qint64 sample) const;

    int rate_;
    // When the stream's first sample was recorded.
    std::optional<std::chrono::nanoseconds> anchor_;
    // Reads in a row that agree with the first of them, its estimate and when it was read.
    std::chrono::nanoseconds candidate_{0};
    std::chrono::nanoseconds candidateRead_{0};
    int agreeing_ = 0;
};

} // namespace vesk::media
