#pragma once

#include "platform/media/Composition.h"
#include "videoeditor/model/VideoThumbnail.h"

#include <functional>
#include <vector>

namespace vesk {

// The row of small frames under the recording editor's timeline.
class VideoFilmstrip {
public:
    static constexpr int maximumCount = 16;
    static constexpr int edge = 160;

    // `count` (clamped to 1...16) exact frames at the middles of equal stretches of `duration`, each at most
    // 160 pixels on its longer side. Empty for a duration that is not a positive number. Blocks: run it off
    // the main thread. `checkCancelled` is called between frames and may throw to stop the work; read errors
    // end the whole call, never with a partial strip.
    static std::vector<VideoThumbnail> frames(const media::Asset& asset, double duration, int count,
                                              const std::function<void()>& checkCancelled = {});
    // The same over a composition's timeline: each frame is the picture the composition shows at its time,
    // and its time lies on that timeline.
    static std::vector<VideoThumbnail> frames(const media::Composition& composition, double duration, int count,
                                              const std::function<void()>& checkCancelled = {});

    // The source times the strip asks for, on the engine's 1/60,000 s grid.
    static std::vector<media::Time> times(double duration, int count);
};

} // namespace vesk
