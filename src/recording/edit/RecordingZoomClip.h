#pragma once

#include "library/Json.h"
#include "recording/edit/RecordingZoomFocus.h"

#include <QList>
#include <QPointF>
#include <QUuid>

namespace vesk {

// One zoom on the source timeline: the frame magnified by scale around a focus that glides from point to point,
// eased in and out over ramp seconds.
struct RecordingZoomClip {
    QUuid id = QUuid::createUuid();
    double start = 0;
    double end = 0;
    double scale = 2;
    double ramp = 0.35;
    // Made by the suggestions; a zoom the user placed or changed is not.
    bool automatic = false;
    QList<RecordingZoomFocus> focus;

    bool operator==(const RecordingZoomClip&) const = default;

    // The focus at a source time: resting on each point, gliding into the next over at most its last 0.45 s.
    // The centre when there is no point.
    QPointF point(double time) const;

    // A copy with new bounds, counted as the user's: the points inside are kept, and one at the new start
    // holds the focus the clip showed there unless a point already lies exactly there. Not validated.
    RecordingZoomClip retimed(double newStart, double newEnd) const;

    // The smootherstep 6u⁵ − 15u⁴ + 10u³ of the focus glides and the zoom ramps.
    static double ease(double u);

    // Keys "id", "start", "end", "scale", "ramp", "automatic", "focus", all required; no range checks.
    Json::Ordered toJson() const;
    static RecordingZoomClip fromJson(const Json::Ordered& object);
};

} // namespace vesk
