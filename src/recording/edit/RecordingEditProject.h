#pragma once

#include "library/Json.h"
#include "recording/capture/RecordingPointerOptions.h"
#include "recording/edit/RecordingCanvasOptions.h"
#include "recording/edit/RecordingEditSelection.h"
#include "recording/edit/RecordingEdits.h"
#include "recording/edit/RecordingZoomTrack.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// Every edit of one recording, saved beside it. Starts as the project of a recording that was never edited.
struct RecordingEditProject {
    // 1 to 4 when read; the store sets it when saving.
    std::int64_t version = 2;
    RecordingCanvasOptions options;
    // Absent until the recording is cut.
    std::optional<RecordingEdits> edits;
    // The trim selection on the edited timeline.
    std::optional<RecordingEditSelection> selection;
    // The recording's identity at the last save with edits (seconds since 2001 for the date).
    std::optional<std::int64_t> sourceBytes;
    std::optional<double> sourceModified;
    // Cursor drawing options, kept only for a recording with a cursor track.
    std::optional<RecordingPointerOptions> pointer;
    std::optional<RecordingZoomTrack> zooms;

    bool operator==(const RecordingEditProject&) const = default;

    // Checks the whole project and, given the recording's path, that the recording is still the one the edits
    // were made for. Throws VeskError with the sentence of the first failure; edits, zooms and selection throw
    // their own sentences, reading the recording's identity throws as it does.
    void validate(const std::optional<QString>& source = std::nullopt) const;

    // Keys "version", "options", then "edits", "selection", "sourceBytes", "sourceModified", "pointer", "zooms"
    // when present. "version" and "options" are required when read; other keys are ignored.
    Json::Ordered toJson() const;
    static RecordingEditProject fromJson(const Json::Ordered& object);

    static QString unreadableSentence();
};

} // namespace vesk
