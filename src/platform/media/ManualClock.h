#pragma once

#include "platform/media/PlaybackClock.h"

namespace vesk::media {

// A clock that moves only when told to, so playback can be stepped frame by frame (tests, the command-line
// tool). Main thread only.
class ManualClock : public PlaybackClock {
public:
    Time now() const override { return now_; }
    void advance(const Time& by) { now_ += by; }

private:
    Time now_ = Time::zero();
};

} // namespace vesk::media
