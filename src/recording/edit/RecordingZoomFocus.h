#pragma once

#include "library/Json.h"

#include <QUuid>

namespace vesk {

// A point the zoomed view is centred on at a source time; x and y are fractions of the frame from its top-left.
struct RecordingZoomFocus {
    QUuid id = QUuid::createUuid();
    double time = 0;
    double x = 0.5;
    double y = 0.5;

    bool operator==(const RecordingZoomFocus&) const = default;

    // Keys "id", "time", "x", "y", all required.
    Json::Ordered toJson() const;
    static RecordingZoomFocus fromJson(const Json::Ordered& object);
};

} // namespace vesk
