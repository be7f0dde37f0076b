#pragma once

#include "platform/media/Time.h"

namespace vesk::media {

// What a player follows while playing: a time that only moves forward. Only differences between two
// readings matter.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual Time now() const = 0;
};

} // namespace vesk::media
