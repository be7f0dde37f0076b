#pragma once

#include "library/Json.h"

#include <cstdint>

namespace vesk {

// One recorded mouse-down: seconds on the video's timeline, x and y as fractions of the frame from its top-left
// corner, and the button (0 primary, 1 secondary, 2 and up the others; only 0 to 31 are valid).
struct RecordingPointerClick {
    double time = 0;
    double x = 0;
    double y = 0;
    std::int64_t button = 0;

    bool operator==(const RecordingPointerClick&) const = default;

    // Keys "time", "x", "y", "button", all required; the button is a whole number.
    Json::Ordered toJson() const;
    static RecordingPointerClick fromJson(const Json::Ordered& object);
};

} // namespace vesk
