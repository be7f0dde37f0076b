#include "recording/capture/RecordingPointerStore.h"

#include "library/Files.h"
#include "library/VeskError.h"
#include "platform/FileIdentity.h"

#include <QFileInfo>

namespace vesk {

QString RecordingPointerStore::invalidSentence()
{
    return QStringLiteral("This recording’s cursor data is invalid or no longer matches the video. "
                          "The original files have been preserved.");
}

QString RecordingPointerStore::cursorPath(const QString& videoPath)
{
    const QFileInfo video(videoPath);
    const QString suffix = video.suffix();
    const QString base = suffix.isEmpty() ? videoPath : videoPath.left(videoPath.size() - suffix.size() - 1);
    return base + QStringLiteral(".veskpointer");
}

std::optional<RecordingPointerTrack> RecordingPointerStore::load(const QString& videoPath)
{
    const QString path = cursorPath(videoPath);
    if (!Files::regularFileExists(path)) return std::nullopt;
    const auto identity = FileIdentity::of(path);
    if (!identity || identity->bytes > maximumBytes) throw VeskError(invalidSentence());
    return RecordingPointerTrack{Files::readAll(path)};
}

QByteArray RecordingPointerStore::data(const RecordingPointerTrack& track, const QString& videoPath)
{
    FileIdentity::of(videoPath);
    if (track.encoded.size() > maximumBytes) throw VeskError(invalidSentence());
    return track.encoded;
}

} // namespace vesk
