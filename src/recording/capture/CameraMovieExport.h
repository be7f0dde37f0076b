#pragma once

#include "recording/capture/CameraOverlayOptions.h"

#include <QString>

#include <functional>

namespace vesk {

// Writes a part's screen video with its camera clip composited over it, as a new movie at a destination that
// does not exist yet. Camera compositing is not available in this build yet: every export is refused.
class CameraMovieExport {
public:
    struct Request {
        QString screenURL;
        // Host-clock times (nanoseconds) of the part's first screen frame and of the clip's first camera frame.
        qint64 screenStart = 0;
        QString cameraURL;
        qint64 cameraStart = 0;
        CameraOverlayOptions options;
        QString destination;
    };

    // Blocks: run it off the main thread. `checkCancelled` may throw to stop.
    using Function = std::function<void(const Request& request, const std::function<void()>& checkCancelled)>;

    static void exportMovie(const Request& request, const std::function<void()>& checkCancelled = {});

    static QString unavailableSentence();
};

} // namespace vesk
