#pragma once

#include "platform/media/PlaybackClock.h"

#include <cstddef>
#include <functional>

namespace vesk::media {

// A place that plays sound. As a clock it tells how much of the sound started last has been heard, so
// pictures follow what the user hears.
class AudioOutput : public PlaybackClock {
public:
    // Fills `frames` interleaved float stereo frames at 48 kHz; called on the output's own thread.
    using Fill = std::function<void(float* samples, size_t frames)>;

    // Starts playing what `fill` gives; false when the sound cannot play.
    virtual bool start(Fill fill) = 0;
    // Stops at once; `fill` is not called any more when this returns.
    virtual void stop() = 0;
};

} // namespace vesk::media
