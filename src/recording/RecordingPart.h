#pragma once

#include "library/CameraOverlayOptions.h"
#include "platform/media/TakeSound.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <memory>
#include <optional>

namespace vesk {

// One finished part of a recording: the stretch from a start or resume to the next pause, stop or restart.
struct RecordingPart {
    // The camera clip of one part.
    struct Camera {
        QString url;
        // Host-clock times (monotonic nanoseconds) of the clip's first camera frame and of the part's first
        // screen frame; the camera composition lines the clip up with the part from the pair.
        qint64 start = 0;
        qint64 screenStart = 0;
        CameraOverlayOptions options;

        bool operator==(const Camera&) const = default;
    };

    // The part's screen video, pictures only.
    QString url;
    // Present when the part has a usable camera clip.
    std::optional<Camera> camera;
    // Something that went wrong in this part while the part itself is usable.
    std::optional<QString> warning;
    // The sound of the part's take, which every part of the take shares; none without sound.
    std::shared_ptr<media::TakeSound> sound;
    // How long the part was recorded for, from its start or Resume to its Pause or Stop, and whether none of the
    // screen's pictures of that time is in it (a busy machine gave none in time): the take is missing that stretch.
    std::chrono::nanoseconds length{0};
    bool pictureless = false;
    // How long the part's opening went without a picture of its own (a Resume that a busy machine gave its first
    // picture late): its video, and its sound, start at that picture, so the take is missing that much of it.
    std::chrono::nanoseconds unpictured{0};

    bool operator==(const RecordingPart&) const = default;
};

} // namespace vesk
