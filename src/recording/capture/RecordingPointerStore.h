#pragma once

#include "recording/capture/RecordingPointerTrack.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// The cursor file beside a recorded video: the video's path with its extension replaced by "veskpointer", a
// binary property list of version 1 stamped with the video's size and modification date and holding the
// track. The only reader and writer of its format; keeps no state, runs on the caller's thread, never writes.
class RecordingPointerStore {
public:
    static constexpr qint64 maximumBytes = 67'108'864;

    static QString cursorPath(const QString& videoPath);

    // The bytes of the cursor file of the video holding the track. The track is validated first and the video
    // must exist (its identity is read); the result is refused over the size limit. Writes nothing.
    static QByteArray data(const RecordingPointerTrack& track, const QString& videoPath);

    // The validated track of the video's cursor file; none when there is no cursor file. A file over the limit,
    // of another version, stamped for another state of the video or holding an invalid track throws VeskError
    // with RecordingPointerTrack::invalidSentence(), and so does one that holds more sections, samples or clicks
    // than a track may, as soon as decoding passes the limit. Malformed or incomplete files throw the decoder's
    // error, file-system errors come as they are.
    static std::optional<RecordingPointerTrack> load(const QString& videoPath, qint64 limit = maximumBytes);
};

} // namespace vesk
