// Times of a sound stream's samples from its sample count and the server's latency readings.
#include "platform/media/SoundClock.h"

#include <gtest/gtest.h>

using namespace vesk::media;
using namespace std::chrono;

namespace {

constexpr int rate = 48000;
constexpr qint64 fragment = rate / 100;

// A read of the fragment starting at `sample` of a stream whose first sample was recorded at `start`, made
// `delay` after that fragment was recorded, with the latency the server reports off by `error`.
void read(SoundClock& clock, nanoseconds start, qint64 sample, nanoseconds delay, nanoseconds error = {}, bool decide = false)
{
    const nanoseconds recorded = start + nanoseconds(sample * 1'000'000'000 / rate);
    clock.observe(recorded + delay, delay + error, sample, decide);
}

} // namespace

// However late the reads come, each sample keeps the time it was recorded at, and a monitor's negative latency
// (sound handed over before it is heard) puts it later than the read.
TEST(SoundClock, SamplesKeepTheirRecordedTimesWhateverTheReadsDelay)
{
    const nanoseconds start = seconds(100);
    const nanoseconds delays[] = {milliseconds(3), milliseconds(40), microseconds(500), milliseconds(-80)};
    SoundClock clock(rate);
    EXPECT_FALSE(clock.known());
    for (qint64 i = 0; i < 12; ++i) read(clock, start, i * fragment, delays[i % 4]);
    ASSERT_TRUE(clock.known());
    EXPECT_EQ(clock.timeOf(0), start);
    EXPECT_EQ(clock.timeOf(rate), start + seconds(1));
}

// Reads that have not agreed yet give no time, unless the caller has to decide: then the latest reading holds.
TEST(SoundClock, ATimeNeedsAgreeingReadsOrADecision)
{
    const nanoseconds start = seconds(5);
    SoundClock waiting(rate);
    for (qint64 i = 0; i < SoundClock::agreeingReads - 1; ++i) read(waiting, start, 0, milliseconds(10) * (i + 1));
    EXPECT_FALSE(waiting.known());
    read(waiting, start, 0, milliseconds(30));
    EXPECT_TRUE(waiting.known());

    SoundClock deciding(rate);
    read(deciding, start, 0, milliseconds(10), milliseconds(250));
    read(deciding, start, 0, milliseconds(20), milliseconds(120), true);
    ASSERT_TRUE(deciding.known());
    EXPECT_EQ(deciding.timeOf(0), start - milliseconds(120));
}

// While the server's latency slides (it reconfigures the device) the times stay where they were; once the
// readings settle on a new value the clock moves there at once, so sound moves once instead of stretching.
TEST(SoundClock, ASlidingLatencyMovesTheTimesOnceItSettles)
{
    const nanoseconds start = seconds(50);
    SoundClock clock(rate);
    qint64 sample = 0;
    for (int i = 0; i < 5; ++i, sample += fragment) read(clock, start, sample, milliseconds(2), milliseconds(140));
    ASSERT_EQ(clock.timeOf(0), start - milliseconds(140));
    // The reported latency falls by 10 ms with each read until it is right.
    for (int error = 130; error > 0; error -= 10, sample += fragment) {
        read(clock, start, sample, milliseconds(2), milliseconds(error));
        EXPECT_EQ(clock.timeOf(0), start - milliseconds(140)) << error;
    }
    for (int i = 0; i < SoundClock::agreeingReads; ++i, sample += fragment) read(clock, start, sample, milliseconds(2));
    EXPECT_EQ(clock.timeOf(0), start);
    // Jitter within the agreement moves nothing.
    read(clock, start, sample, milliseconds(2), microseconds(1500));
    read(clock, start, sample + fragment, milliseconds(2), microseconds(-1500));
    EXPECT_EQ(clock.timeOf(0), start);
}

// A server that a busy machine holds back hands sound over late and says how late: read whole, its latency puts
// the sound where the clock has it. A reconfiguring device's long reading for sound recorded a moment ago does
// not, and neither fits while the clock has no time.
TEST(SoundClock, TellsWhichOfTwoLatenciesFitsItsTimes)
{
    const nanoseconds start = seconds(20);
    SoundClock clock(rate);
    EXPECT_FALSE(clock.fitsBetter(start + milliseconds(60), 0, milliseconds(60), milliseconds(10)));
    for (qint64 i = 0; i < SoundClock::agreeingReads; ++i) read(clock, start, i * fragment, milliseconds(5));
    ASSERT_EQ(clock.timeOf(0), start);

    const qint64 sample = 50 * fragment;
    const nanoseconds recorded = start + nanoseconds(sample * 1'000'000'000 / rate);
    // Recorded 60 ms before the read, 10 ms of it in the stream's own buffer.
    EXPECT_TRUE(clock.fitsBetter(recorded + milliseconds(60), sample, milliseconds(60), milliseconds(10)));
    // Recorded 5 ms before the read, which the server says was 500 ms.
    EXPECT_FALSE(clock.fitsBetter(recorded + milliseconds(5), sample, milliseconds(500), milliseconds(5)));
}

// A server held back hands over what it heard meanwhile in a burst of reads within a millisecond, each with the
// same wrong latency: one reading, which leaves a known time where it is. The same reading over two fragments'
// time moves it.
TEST(SoundClock, ABurstOfReadsIsOneReading)
{
    const nanoseconds start = seconds(30);
    SoundClock clock(rate);
    qint64 sample = 0;
    for (int i = 0; i < SoundClock::agreeingReads; ++i, sample += fragment) read(clock, start, sample, milliseconds(2));
    ASSERT_EQ(clock.timeOf(0), start);

    // Ten fragments heard while the server was held, read 100 µs apart, said to be 44 ms later than they were.
    const nanoseconds burst = start + nanoseconds(sample * 1'000'000'000 / rate) + milliseconds(95);
    for (int i = 0; i < 10; ++i, sample += fragment) {
        const nanoseconds recorded = start + nanoseconds(sample * 1'000'000'000 / rate);
        clock.observe(burst + microseconds(100) * i, burst + microseconds(100) * i - recorded - milliseconds(44), sample);
    }
    EXPECT_EQ(clock.timeOf(0), start);

    for (int i = 0; i < SoundClock::agreeingReads; ++i, sample += fragment) read(clock, start, sample, milliseconds(2), milliseconds(-44));
    EXPECT_EQ(clock.timeOf(0), start + milliseconds(44));
}
