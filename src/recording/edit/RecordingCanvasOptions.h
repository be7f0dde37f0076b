#pragma once

#include "library/Json.h"
#include "recording/edit/RecordingCanvasBackground.h"
#include "recording/edit/RecordingCanvasFormat.h"

namespace vesk {

// How a recording is framed: shrunk into a rounded rectangle on a gradient canvas of some shape. Starts as the
// framing of a new project.
struct RecordingCanvasOptions {
    // Off: frames pass through at their own size.
    bool enabled = false;
    RecordingCanvasFormat format = RecordingCanvasFormat::original;
    RecordingCanvasBackground background = RecordingCanvasBackground::mint;
    // Free margin as a fraction of the canvas's shorter side, 0 to 0.18.
    double padding = 0.08;
    // Corner radius as a fraction of the video rectangle's shorter side, 0 to 0.12.
    double corners = 0.025;
    // A soft drop shadow under the video, drawn only with some padding.
    bool shadow = true;

    bool operator==(const RecordingCanvasOptions&) const = default;

    // Keys "enabled", "format", "background", "padding", "corners", "shadow", all required; the two names must
    // name a case. No range checks here: the geometry checks the ranges.
    Json::Ordered toJson() const;
    static RecordingCanvasOptions fromJson(const Json::Ordered& object);
};

} // namespace vesk
