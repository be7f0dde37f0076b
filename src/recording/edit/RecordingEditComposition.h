#pragma once

#include "platform/media/Composition.h"

#include <functional>
#include <vector>

namespace vesk {

// Lays the kept clips of a recording end to end from time 0 without rewriting the recording: one video
// track and one track per sound track of the source, each clip at the same edited time on every track.
class RecordingEditComposition {
public:
    // A kept clip in source seconds, end excluded.
    struct Clip {
        double start = 0;
        double end = 0;
    };

    // The clips must already be validated against the asset's duration by the caller (the kept clips'
    // own validation). Gives the asset itself when one clip keeps exactly the whole recording. Throws
    // VeskError "This file has no video track." and "A selected clip extends beyond the available video
    // frames."; `checkCancelled` runs before the work, before every clip of every track and at the end,
    // and may throw to stop it.
    static media::Composition make(const media::Asset& asset, double sourceDuration, const std::vector<Clip>& clips,
                                   const std::function<void()>& checkCancelled = {});
};

} // namespace vesk
