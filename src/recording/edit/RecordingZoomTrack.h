#pragma once

#include "library/Json.h"
#include "recording/edit/RecordingZoomClip.h"

#include <QList>
#include <QString>

namespace vesk {

// The zooms of one recording, sorted on the source timeline and never overlapping.
struct RecordingZoomTrack {
    static constexpr int maximumClips = 64;
    static constexpr int maximumFocusPoints = 256;

    // Zooms are shown only when on.
    bool enabled = true;
    QList<RecordingZoomClip> clips;

    bool operator==(const RecordingZoomTrack&) const = default;

    // Throws VeskError with invalidSentence() unless the duration is positive and finite and every clip fits
    // inside it with a valid zoom amount, ramp and focus path, within the track limits.
    void validate(double duration) const;

    // Keys "enabled" and "clips", both required; no range checks.
    Json::Ordered toJson() const;
    static RecordingZoomTrack fromJson(const Json::Ordered& object);

    static QString invalidSentence();
};

} // namespace vesk
