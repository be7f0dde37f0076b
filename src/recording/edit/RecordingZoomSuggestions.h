#pragma once

#include "recording/capture/RecordingPointerTrack.h"
#include "recording/edit/RecordingEdits.h"
#include "recording/edit/RecordingZoomTrack.h"

#include <QSizeF>

namespace vesk {

// Automatic zooms proposed from bursts of recorded clicks. They replace the earlier automatic zooms, leave the
// user's own untouched and never overlap them.
class RecordingZoomSuggestions {
public:
    struct Result {
        // On, with the user's zooms and the new ones sorted by start.
        RecordingZoomTrack track;
        int added = 0;
        // Some proposal was dropped because the track would pass its zoom or focus-point limit.
        bool limitReached = false;
    };

    // Throws the cursor track's, the edits' or the existing track's validation error, in that order, then the
    // zoom sentence for a frame size that is not positive and finite. dimensions is the recorded frame in pixels,
    // used only to ignore clicks on the webcam picture.
    static Result make(const RecordingPointerTrack& pointer, const RecordingEdits& edits,
                       const RecordingZoomTrack& existing, QSizeF dimensions);

    RecordingZoomSuggestions() = delete;
};

} // namespace vesk
