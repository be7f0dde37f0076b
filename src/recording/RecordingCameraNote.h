#pragma once

#include "recording/RecordingPart.h"

#include <QString>

#include <optional>

namespace vesk {

// What places a part's camera clip on its screen video, written beside the part ("part-<UUID>.camera.json") as
// soon as both have their first picture, so that a take cut short by a crash keeps its camera picture.
class RecordingCameraNote {
public:
    // The note of the part whose video is, or is being written to, `partURL`.
    static QString path(const QString& partURL);
    // Writes the note; the clip is named by its file name, which lies beside the part. Throws PlatformError.
    static void write(const QString& partURL, const RecordingPart::Camera& camera);
    // The camera a note describes, its clip's path in the note's folder; none when the note is missing or
    // unreadable.
    static std::optional<RecordingPart::Camera> read(const QString& notePath);
};

} // namespace vesk
