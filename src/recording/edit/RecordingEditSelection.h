#pragma once

#include "library/Json.h"
#include "recording/edit/VideoTrimRange.h"

#include <QString>

namespace vesk {

class RecordingEdits;

// The saved trim selection of a recording, in seconds on its edited timeline.
struct RecordingEditSelection {
    double start = 0;
    double end = 0;

    bool operator==(const RecordingEditSelection&) const = default;

    // The selection as a frame-snapped range over the edited timeline of these edits. Throws VeskError: the
    // range's own no-duration sentence, or invalidSentence() for bounds outside the timeline or under a frame.
    VideoTrimRange range(const RecordingEdits& edits) const;

    // Keys "start" and "end", both required.
    Json::Ordered toJson() const;
    static RecordingEditSelection fromJson(const Json::Ordered& object);

    static QString invalidSentence();
};

} // namespace vesk
