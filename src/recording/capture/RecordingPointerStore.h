#pragma once

#include "recording/capture/RecordingPointerTrack.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// The cursor file beside a recorded video: the video's path with its extension replaced by "veskpointer".
class RecordingPointerStore {
public:
    static constexpr qint64 maximumBytes = 67'108'864;

    static QString cursorPath(const QString& videoPath);

    // The track stored beside the video, or none when there is no cursor file. A cursor file over the size
    // limit throws the invalid-data sentence; file-system errors are thrown as they come. Only reads.
    static std::optional<RecordingPointerTrack> load(const QString& videoPath);

    // The cursor-file bytes of a track for this video; reads the video's attributes, so a missing video
    // throws. Over the size limit throws the invalid-data sentence.
    static QByteArray data(const RecordingPointerTrack& track, const QString& videoPath);

    static QString invalidSentence();
};

} // namespace vesk
