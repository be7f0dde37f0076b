#pragma once

#include "library/Json.h"

#include <QUuid>

namespace vesk {

// One kept clip of a recording: the source seconds start...end (end exclusive), identified across edits by id.
struct RecordingEditSegment {
    QUuid id;
    double start = 0;
    double end = 0;

    double length() const { return end - start; }

    bool operator==(const RecordingEditSegment&) const = default;

    // Keys "id" (upper-case UUID text), "start", "end", all required; no range checks.
    Json::Ordered toJson() const;
    static RecordingEditSegment fromJson(const Json::Ordered& object);
};

} // namespace vesk
