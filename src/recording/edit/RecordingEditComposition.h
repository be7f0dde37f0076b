#pragma once

#include "platform/media/Composition.h"
#include "recording/edit/RecordingEdits.h"

#include <functional>

namespace vesk {

// Lays the kept clips of a recording end to end from time 0 without rewriting the recording: one video
// track and one track per sound track of the source, each clip at the same edited time on every track.
class RecordingEditComposition {
public:
    // Validates the edits against the asset's duration (their sentences pass through), then gives the asset
    // itself when one clip keeps exactly the whole recording. Throws VeskError "This file has no video
    // track." and "A selected clip extends beyond the available video frames."; `checkCancelled` runs after
    // the validation, before every clip of every track and at the end, and may throw to stop the work.
    static media::Composition make(const media::Asset& asset, const RecordingEdits& edits,
                                   const std::function<void()>& checkCancelled = {});
};

} // namespace vesk
