// The first complete screen frame of a part.
#include "recording/capture/ScreenRecordingClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace vesk;

TEST(ScreenRecordingClock, KeepsTheFirstFrameOnly)
{
    ScreenRecordingClock clock;
    EXPECT_FALSE(clock.firstFrameTime());
    clock.frameDelivered(NAN); // not a time: ignored
    EXPECT_FALSE(clock.firstFrameTime());
    clock.frameDelivered(12.5);
    clock.frameDelivered(12.6);
    // A smaller time that comes later does not replace it either: the first one delivered counts,
    // not the earliest.
    clock.frameDelivered(1.0);
    EXPECT_EQ(clock.firstFrameTime(), 12.5);
}

TEST(ScreenRecordingClock, ReadersSeeNoTimeOrTheFirstWhileFramesArrive)
{
    ScreenRecordingClock clock;
    // Deliveries run against the reads below, so a read may still find nothing; once there is a
    // time, it must be 1.0 however many frames have followed.
    std::thread stream([&] {
        for (int i = 1; i <= 2000; ++i) clock.frameDelivered(double(i));
    });
    for (int i = 0; i < 2000; ++i) {
        const auto first = clock.firstFrameTime();
        if (first) { ASSERT_EQ(*first, 1.0); }
    }
    stream.join();
    EXPECT_EQ(clock.firstFrameTime(), 1.0);
}
