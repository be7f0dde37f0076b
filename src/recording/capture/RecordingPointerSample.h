#pragma once

#include "library/Json.h"

namespace vesk {

// One recorded pointer position: seconds on the video's timeline, x and y as fractions of the frame from its
// top-left corner. An invisible sample (pointer outside the recorded area) holds x = y = 0.
struct RecordingPointerSample {
    double time = 0;
    double x = 0;
    double y = 0;
    bool visible = false;

    bool operator==(const RecordingPointerSample&) const = default;

    // Keys "time", "x", "y", "visible", all required.
    Json::Ordered toJson() const;
    static RecordingPointerSample fromJson(const Json::Ordered& object);
};

} // namespace vesk
