#pragma once

#include "platform/media/PlaybackClock.h"

namespace vesk::media {

// The monotonic system clock, in microseconds: what a player follows when no sound plays.
class SystemClock : public PlaybackClock {
public:
    Time now() const override;
};

} // namespace vesk::media
