#pragma once

#include "library/CameraOverlayOptions.h"
#include "platform/media/TimeRange.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vesk {

// Burns a part's camera clip into its screen video as a picture-in-picture: a new MP4 ("camera-<UUID>.mp4")
// of the screen video's length with the screen's sound, the camera drawn in from the moment it started, each
// screen and camera picture shown from the time it was taken (see `schedule`).
class CameraMovieExport {
public:
    struct Request {
        QString screenURL;
        // Host-clock times (nanoseconds) of the part's first screen frame and of the clip's first camera frame,
        // the clip's time zero.
        qint64 screenStart = 0;
        QString cameraURL;
        qint64 cameraStart = 0;
        CameraOverlayOptions options;
        // Must not exist yet.
        QString destination;
        // Told how much of the composite is written, from 0 to 1, on the thread that writes it.
        std::function<void(double)> progress;
    };
    // Where the camera clip lies on the screen video's timeline.
    struct Alignment {
        // Where the camera starts in the output, and how much of the clip's start is dropped.
        media::Time lead;
        media::Time skip;
        media::Time overlap;
    };

    // When the composite's pictures start, on the screen video's timeline from 0, and which camera picture each
    // shows.
    struct Schedule {
        struct Shown {
            media::Time at;
            // A time of the clip (its picture starting at or before it), none where the camera ends.
            std::optional<media::Time> picture;
        };
        // Increasing.
        std::vector<media::Time> times;
        // Where the camera's picture changes, in increasing order.
        std::vector<Shown> camera;
        // The clip's time of the picture shown at `time`, none where the camera does not show.
        std::optional<media::Time> cameraPicture(const media::Time& time) const;
    };

    // Blocks: run it off the main thread. `checkCancelled` may throw to stop.
    using Function = std::function<void(const Request& request, const std::function<void()>& checkCancelled)>;

    // Writes the composite to the request's destination. Every failure after writing began removes the
    // destination. Refusals are VeskError sentences; the media library's errors pass unchanged.
    static void exportMovie(const Request& request, const std::function<void()>& checkCancelled = {});

    // The camera's place for a screen track of `screenDuration`, a clip of `cameraDuration` and the camera's
    // offset after the screen's first frame; none when they do not overlap.
    static std::optional<Alignment> align(const media::Time& screenDuration, const media::Time& cameraDuration,
                                          const media::Time& offset);
    // Every screen picture at its own time; every camera picture of the overlap at its time on the screen's
    // timeline, on the nearest sixtieth of a second, unless a screen picture follows it within a sixtieth; a
    // picture where the camera starts and ends; the last picture lasts a sixtieth at least. Picture times lie on
    // their files' timelines, the screen's within `screenRange`.
    static Schedule schedule(const std::vector<media::Time>& screenPictures, const media::TimeRange& screenRange,
                             const std::vector<media::Time>& cameraPictures, const media::TimeRange& cameraRange,
                             const Alignment& alignment);
    // One frame at the rate the composite states, its pictures' own rate rounded, within 15...60, 30 when there
    // is no usable rate.
    static media::Time frameDuration(double nominalFrameRate);
};

} // namespace vesk
