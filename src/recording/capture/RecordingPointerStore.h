#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk {

// The cursor file beside a recorded video: the video's path with its extension replaced by "veskpointer".
// Until the cursor-file codec lands, the file's content is passed on as read, without decoding it.
class RecordingPointerStore {
public:
    static constexpr qint64 maximumBytes = 67'108'864;

    static QString cursorPath(const QString& videoPath);

    // The cursor-file content stored beside the video, or none when there is no cursor file. A cursor file over
    // the size limit throws the invalid-data sentence; file-system errors are thrown as they come. Only reads.
    static std::optional<QByteArray> load(const QString& videoPath);

    // The cursor-file bytes of a loaded track for this video; reads the video's attributes, so a missing video
    // throws. Over the size limit throws the invalid-data sentence.
    static QByteArray data(const QByteArray& track, const QString& videoPath);
};

} // namespace vesk
