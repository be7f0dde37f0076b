#include "recording/capture/RecordingPointerStore.h"

#include "library/Files.h"
#include "library/VeskError.h"
#include "platform/FileIdentity.h"
#include "recording/capture/RecordingPointerTrack.h"

#include <QFileInfo>

namespace vesk {

QString RecordingPointerStore::cursorPath(const QString& videoPath)
{
    const QFileInfo video(videoPath);
    const QString suffix = video.suffix();
    const QString base = suffix.isEmpty() ? videoPath : videoPath.left(videoPath.size() - suffix.size() - 1);
    return base + QStringLiteral(".veskpointer");
}

std::optional<QByteArray> RecordingPointerStore::load(const QString& videoPath)
{
    const QString path = cursorPath(videoPath);
    if (!Files::regularFileExists(path)) return std::nullopt;
    const auto identity = FileIdentity::of(path);
    if (!identity || identity->bytes > maximumBytes) throw VeskError(RecordingPointerTrack::invalidSentence());
    return Files::readAll(path);
}

QByteArray RecordingPointerStore::data(const QByteArray& track, const QString& videoPath)
{
    FileIdentity::of(videoPath);
    if (track.size() > maximumBytes) throw VeskError(RecordingPointerTrack::invalidSentence());
    return track;
}

} // namespace vesk
