#pragma once

#include "library/CameraOverlayOptions.h"
#include "platform/screen/ScreenStream.h"
#include "recording/RecordingFilter.h"
#include "recording/capture/RecordingCamera.h"
#include "recording/capture/RecordingPointerTarget.h"

#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace vesk {

// What every part of one recording is made with, fixed when the recording is set up.
struct RecorderSetup {
    // What is recorded and how; one for all parts.
    ScreenStream::Configuration configuration;
    // What a display or area recording leaves out, painted over every frame by the configuration's filter;
    // none for a window recording.
    std::shared_ptr<RecordingFilter> filter;
    // The work folder.
    QString directory;
    // The camera to record; none without the camera.
    std::optional<QString> cameraDevice;
    // Runs that camera from the first part to the recording's end.
    std::shared_ptr<RecordingCamera> camera;
    CameraOverlayOptions cameraOptions;
    // What the cursor file follows; none when the cursor is drawn into the picture.
    std::optional<RecordingPointerTarget> pointerTarget;
    bool pointerClicks = false;
    QString title;
    // The recorded place in global points.
    QRectF recorded;
    // The take of the part being made, counted from 1 in the recording.
    int take = 1;
};

} // namespace vesk
