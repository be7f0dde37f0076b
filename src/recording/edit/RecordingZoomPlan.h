#pragma once

#include "recording/edit/RecordingEdits.h"
#include "recording/edit/RecordingZoomClip.h"
#include "recording/edit/RecordingZoomState.h"
#include "recording/edit/RecordingZoomTrack.h"

#include <QList>
#include <QString>

namespace vesk {

// The zoom track laid onto the edited timeline: one segment per piece of a zoom inside a run of kept source
// time. Built once, then only read (by the compositor on its own thread, each side with its own copy).
class RecordingZoomPlan {
public:
    struct Segment {
        RecordingZoomClip clip;
        // Edited seconds where the piece plays.
        double start = 0;
        double end = 0;
        // Source seconds shown at start.
        double sourceStart = 0;

        bool operator==(const Segment&) const = default;

        // "<clip id>-<source start>", the start as the shortest decimal that reads back the same, 12 as "12.0".
        QString id() const;
    };

    // Throws the edits' or the track's validation error.
    RecordingZoomPlan(RecordingZoomTrack track, RecordingEdits edits);

    const RecordingZoomTrack& track() const { return track_; }
    const RecordingEdits& edits() const { return edits_; }
    // Sorted by start.
    const QList<Segment>& segments() const { return segments_; }

    // The zoom at an edited time: each segment eases in over its first ramp seconds and out over its last; the
    // identity outside every segment, when the track is off or the time is not finite.
    RecordingZoomState state(double time) const;

private:
    RecordingZoomTrack track_;
    RecordingEdits edits_;
    QList<Segment> segments_;
};

} // namespace vesk
