#pragma once

#include "library/CameraOverlayOptions.h"
#include "library/Json.h"
#include "recording/capture/RecordingPointerClick.h"
#include "recording/capture/RecordingPointerSample.h"

#include <QList>

#include <optional>

namespace vesk {

// A continuous stretch of cursor data on a video's timeline: a time t lies in it when start <= t < end.
struct RecordingPointerSection {
    double start = 0;
    double end = 0;
    // Output pixels per point of the recorded area when captured; the drawn cursor and rings scale by it.
    double scale = 1;
    QList<RecordingPointerSample> samples;
    QList<RecordingPointerClick> clicks;
    // The webcam picture composited into the video during [cameraStart, cameraEnd), when there is one.
    std::optional<CameraOverlayOptions> camera;
    std::optional<double> cameraStart;
    std::optional<double> cameraEnd;

    bool operator==(const RecordingPointerSection&) const = default;

    // Keys "start", "end", "scale", "samples", "clicks", then "camera", "cameraStart", "cameraEnd" only when
    // present. Every other key is required when read; nothing is range-checked.
    Json::Ordered toJson() const;
    static RecordingPointerSection fromJson(const Json::Ordered& object);
};

} // namespace vesk
