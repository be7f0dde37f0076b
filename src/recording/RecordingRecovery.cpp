#include "recording/RecordingRecovery.h"

#include "library/AppModel.h"
#include "library/InBackground.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/Joiner.h"
#include "platform/media/OutputFile.h"
#include "platform/media/Remuxer.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingCameraNote.h"
#include "recording/RecordingWorkFolder.h"
#include "recording/capture/CameraMovieExport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vesk {

namespace {

struct Piece {
    QString path;
    // When its source was last written: parts are written one after another.
    QDateTime written;
    // The name of the part's own file, without its extension; empty when unknown.
    QString part;
};

QString cameraClipPrefix()
{
    return QStringLiteral("Vesk-camera-");
}

QString takeSoundPrefix()
{
    return QStringLiteral("sound-");
}

QString newVideoIn(const QString& folder, const char* prefix)
{
    return QDir(folder).filePath(QLatin1String(prefix) + newUuidText() + QStringLiteral(".mp4"));
}

// A playable movie of what a file cut short in its fragments holds. Throws when nothing of it is playable.
QString playableCopy(const QString& fragments, const QString& folder)
{
    const QString copy = newVideoIn(folder, "recovered-");
    media::Remuxer::remux(fragments, copy);
    RecordingAssembly::checkPlayable(copy);
    return copy;
}

// A complete copy of sound cut short in its fragments. Throws when nothing of it is readable.
QString playableSoundCopy(const QString& fragments, const QString& folder)
{
    const QString copy = newVideoIn(folder, "recovered-sound-");
    media::Remuxer::remux(fragments, copy);
    if (media::Asset::probe(copy).audioTracks().empty()) throw VeskError(RecordingRecovery::lostSentence());
    return copy;
}

// The piece with its camera picture drawn in, when a note places a camera clip on it; the clip is taken out of
// `cameraClips`. The piece alone when it had no camera or the camera cannot be drawn in.
QString withCamera(const Piece& piece, const QString& folder, QHash<QString, QString>& cameraClips)
{
    if (piece.part.isEmpty()) return piece.path;
    const std::optional<RecordingPart::Camera> camera =
        RecordingCameraNote::read(RecordingCameraNote::path(QDir(folder).filePath(piece.part + QStringLiteral(".mp4"))));
    if (!camera) return piece.path;
    const QString clipName = QFileInfo(camera->url).completeBaseName();
    const QString clip = cameraClips.value(clipName);
    if (clip.isEmpty()) return piece.path;
    try {
        const QString playable = media::OutputFile::isHiddenName(QFileInfo(clip).fileName()) ? playableCopy(clip, folder) : clip;
        const QString composite = newVideoIn(folder, "camera-");
        CameraMovieExport::exportMovie({piece.path, camera->screenStart, playable, camera->start, camera->options, composite});
        cameraClips.remove(clipName);
        return composite;
    } catch (const std::exception&) {
        return piece.path;
    }
}

// "1 minute 23 seconds", "12 seconds".
QString lengthText(double seconds)
{
    const qint64 whole = std::max<qint64>(0, std::llround(seconds));
    const qint64 minutes = whole / 60;
    const qint64 rest = whole % 60;
    QStringList parts;
    if (minutes > 0) parts.append(minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes));
    if (rest > 0 || minutes == 0) parts.append(rest == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(rest));
    return parts.join(QLatin1Char(' '));
}

} // namespace

RecordingRecovery::Found RecordingRecovery::recover(const QString& folder)
{
    Found found;
    std::vector<Piece> pieces;
    // Camera clips by the name of the clip they were written as, finished or in fragments.
    QHash<QString, QString> cameraClips;
    // The take's sound, finished or in fragments; the latest written where a restart left two.
    std::optional<Piece> sound;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const bool finished = name.startsWith(QLatin1String("part-")) && name.endsWith(QLatin1String(".mp4"));
        // A file being written when the recording was cut short, in fragments that each stand alone.
        const bool cutShort = media::OutputFile::isHiddenName(name) && name.endsWith(QLatin1String(".mp4"));
        const QString target = cutShort ? media::OutputFile::targetOfHiddenName(name) : entry.completeBaseName();
        if (target.startsWith(cameraClipPrefix())) {
            if (cutShort || name.endsWith(QLatin1String(".mov"))) cameraClips.insert(target, entry.filePath());
            continue;
        }
        if (target.startsWith(takeSoundPrefix())) {
            if ((cutShort || name.endsWith(QLatin1String(".mp4"))) && (!sound || entry.lastModified() > sound->written))
                sound = Piece{entry.filePath(), entry.lastModified(), target};
            continue;
        }
        if (!finished && !cutShort) continue;
        found.hadFootage = true;
        try {
            const QString video = finished ? entry.filePath() : playableCopy(entry.filePath(), folder);
            if (finished) RecordingAssembly::checkPlayable(video);
            pieces.push_back({video, entry.lastModified(), target});
        } catch (const std::exception&) {
            // Nothing of it is playable.
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.written < b.written; });
    for (const Piece& piece : pieces) found.videos.append(withCamera(piece, folder, cameraClips));
    // Camera pictures that found no place in the screen's.
    found.cameraLost = !cameraClips.isEmpty();
    // The pictures are joined with the take's sound, even one video alone.
    std::optional<media::Joiner::Sound> joinedSound;
    if (sound) {
        try {
            const bool cutShort = media::OutputFile::isHiddenName(QFileInfo(sound->path).fileName());
            joinedSound = media::Joiner::Sound{cutShort ? playableSoundCopy(sound->path, folder) : sound->path};
        } catch (const std::exception&) {
            // Nothing of it is playable: the pictures come back without it.
        }
    }
    if (found.videos.size() > 1 || (!found.videos.isEmpty() && joinedSound)) {
        const QString joined = newVideoIn(folder, "joined-");
        try {
            media::Joiner::join(found.videos, joined, joinedSound);
            found.videos = {joined};
        } catch (const std::exception&) {
            // Parts that cannot be joined go into the library one by one.
        }
    }
    for (const QString& video : found.videos) {
        const media::Asset asset = media::Asset::probe(video);
        found.seconds += asset.duration().seconds();
        if (found.size.isEmpty()) found.size = asset.uprightSize();
    }
    return found;
}

QCoro::Task<> RecordingRecovery::run(AppModel& model, QString temporary)
{
    QStringList sentences;
    for (const QString& path : RecordingWorkFolder::candidates(temporary)) {
        const std::shared_ptr<RecordingWorkFolder> folder = RecordingWorkFolder::claim(path);
        if (!folder) continue;
        const auto work = [folder] { return recover(folder->path()); };
        Found found;
        try {
            found = co_await inBackground(work);
        } catch (const std::exception&) {
            found = Found{{}, 0, {}, true};
        }
        try {
            for (qsizetype index = 0; index < found.videos.size(); ++index) {
                const QString name = found.videos.size() == 1 ? title() : title() + QStringLiteral(" — Part %1").arg(index + 1);
                QCoro::Task<> adding = model.addVideo(found.videos.at(index), found.size.width(), found.size.height(), name);
                co_await std::move(adding);
            }
        } catch (const std::exception& error) {
            folder->keep();
            sentences.append(QStringLiteral("Could not add a recovered recording to the library. Its files are retained in %1. %2")
                                 .arg(folder->path(), describe(error)));
            continue;
        }
        if (!found.videos.isEmpty()) {
            sentences.append(recoveredSentence(found.seconds));
            if (found.cameraLost) sentences.append(cameraLostSentence());
        } else if (found.hadFootage) {
            sentences.append(lostSentence());
        }
        folder->remove();
    }
    if (!sentences.isEmpty()) model.setStatus(sentences.join(QLatin1Char(' ')));
}

QString RecordingRecovery::title()
{
    return QStringLiteral("Recovered recording");
}

QString RecordingRecovery::recoveredSentence(double seconds)
{
    return QStringLiteral("Recovered %1 of a recording that ended unexpectedly; it is in your library.").arg(lengthText(seconds));
}

QString RecordingRecovery::cameraLostSentence()
{
    return QStringLiteral("Its camera picture could not be recovered.");
}

QString RecordingRecovery::lostSentence()
{
    return QStringLiteral("A recording that ended unexpectedly could not be recovered: nothing of it was playable.");
}

} // namespace vesk
