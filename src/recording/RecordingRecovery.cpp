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
#include "recording/RecordingSoundNote.h"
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
    bool playable = true;
};

// A take's sound file, finished or in fragments.
struct TakeSoundFile {
    QString path;
    QDateTime written;
    // When the take began; none when it left no note.
    std::optional<QDateTime> started;
};

// The parts of one take in recording order, and the index of its sound among the folder's; -1 without sound.
struct Take {
    int sound = -1;
    std::vector<Piece> pieces;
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
    // Every recorded part, playable or not, and every take's sound, finished or in fragments.
    std::vector<Piece> pieces;
    std::vector<TakeSoundFile> sounds;
    // Camera clips by the name of the clip they were written as, finished or in fragments.
    QHash<QString, QString> cameraClips;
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
            if (cutShort || name.endsWith(QLatin1String(".mp4"))) {
                const QString finishedPath = QDir(folder).filePath(target + QStringLiteral(".mp4"));
                sounds.push_back({entry.filePath(), entry.lastModified(), RecordingSoundNote::started(finishedPath)});
            }
            continue;
        }
        if (!finished && !cutShort) continue;
        found.hadFootage = true;
        try {
            const QString video = finished ? entry.filePath() : playableCopy(entry.filePath(), folder);
            if (finished) RecordingAssembly::checkPlayable(video);
            pieces.push_back({video, entry.lastModified(), target, true});
        } catch (const std::exception&) {
            // Nothing of it is playable: it still tells where its take's sound goes on.
            pieces.push_back({entry.filePath(), entry.lastModified(), target, false});
        }
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.written < b.written; });
    // In the order they began; one without its note (a folder from before they had one) as if before every part.
    std::stable_sort(sounds.begin(), sounds.end(), [](const TakeSoundFile& a, const TakeSoundFile& b) {
        return std::pair(a.started.value_or(QDateTime()), a.written) < std::pair(b.started.value_or(QDateTime()), b.written);
    });

    // Each part belongs to the take whose sound began last before the part was last written: a take's sound
    // begins before its first part, and a restart counts down for seconds after the earlier take's last part.
    std::vector<Take> takes;
    for (const Piece& piece : pieces) {
        int sound = sounds.empty() ? -1 : 0;
        for (size_t index = 0; index < sounds.size(); ++index) {
            if (!sounds[index].started || *sounds[index].started <= piece.written) sound = int(index);
        }
        if (takes.empty() || takes.back().sound != sound) takes.push_back({sound, {}});
        takes.back().pieces.push_back(piece);
    }

    std::vector<QStringList> recovered;
    for (const Take& take : takes) {
        QStringList videos;
        // A part missing before the take's last one leaves the sound of the parts after it unplaceable.
        bool gap = false;
        for (size_t index = 0; index < take.pieces.size(); ++index) {
            const Piece& piece = take.pieces[index];
            if (piece.playable) {
                videos.append(withCamera(piece, folder, cameraClips));
            } else {
                found.picturesLost = true;
                gap = gap || index + 1 < take.pieces.size();
            }
        }
        std::optional<media::Joiner::Sound> sound;
        if (take.sound >= 0 && !videos.isEmpty()) {
            const QString& path = sounds[size_t(take.sound)].path;
            try {
                const bool cutShort = media::OutputFile::isHiddenName(QFileInfo(path).fileName());
                sound = media::Joiner::Sound{cutShort ? playableSoundCopy(path, folder) : path};
            } catch (const std::exception&) {
                // Nothing of it is playable: the pictures come back without it.
            }
        }
        if (sound && gap) {
            found.keptSounds.append(sound->path);
            sound.reset();
        }
        // The pictures are joined with the take's sound, even one video alone.
        if (videos.size() > 1 || (!videos.isEmpty() && sound)) {
            const QString joined = newVideoIn(folder, "joined-");
            try {
                media::Joiner::join(videos, joined, sound);
                videos = {joined};
            } catch (const std::exception&) {
                // Parts that cannot be joined go into the library one by one, each with its stretch of the sound.
                bool withSound = false;
                if (sound) {
                    try {
                        const RecordingAssembly::Separate separate = RecordingAssembly::joinEachWithItsSound(videos, *sound, folder);
                        videos = separate.files;
                        withSound = separate.withoutSound == 0;
                    } catch (const std::exception&) {
                        // None has its sound.
                    }
                    if (!withSound) found.keptSounds.append(sound->path);
                }
                if (videos.size() > 1)
                    found.separated = std::max(found.separated, withSound ? Separated::withTheirSound : Separated::alone);
            }
        }
        if (!videos.isEmpty()) recovered.push_back(videos);
    }
    // Camera pictures that found no place in the screen's.
    found.cameraLost = !cameraClips.isEmpty();
    found.takes = int(recovered.size());

    for (size_t take = 0; take < recovered.size(); ++take) {
        const QStringList& videos = recovered[take];
        for (qsizetype part = 0; part < videos.size(); ++part) {
            QString name = title();
            if (recovered.size() > 1) name += QStringLiteral(" — Take %1").arg(take + 1);
            if (videos.size() > 1) name += (recovered.size() > 1 ? QStringLiteral(", Part %1") : QStringLiteral(" — Part %1")).arg(part + 1);
            found.videos.append({videos.at(part), name});
            const media::Asset asset = media::Asset::probe(videos.at(part));
            found.seconds += asset.duration().seconds();
            if (found.size.isEmpty()) found.size = asset.uprightSize();
        }
    }
    return found;
}

QCoro::Task<> RecordingRecovery::run(AppModel& model, QStringList places)
{
    QStringList sentences;
    QStringList folders;
    for (const QString& place : places) folders.append(RecordingWorkFolder::candidates(place));
    for (const QString& path : folders) {
        const std::shared_ptr<RecordingWorkFolder> folder = RecordingWorkFolder::claim(path);
        if (!folder) continue;
        const auto work = [folder] { return recover(folder->path()); };
        Found found;
        try {
            found = co_await inBackground(work);
        } catch (const std::exception&) {
            found = Found{};
            found.hadFootage = true;
        }
        try {
            for (const Video& video : found.videos) {
                QCoro::Task<> adding = model.addVideo(video.path, found.size.width(), found.size.height(), video.title);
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
            if (found.takes > 1) sentences.append(restartedSentence());
            if (found.separated != Separated::no) sentences.append(separatedSentence(found.separated));
            if (found.picturesLost) sentences.append(picturesLostSentence());
            if (!found.keptSounds.isEmpty()) sentences.append(soundKeptSentence(found.keptSounds));
            if (found.cameraLost) sentences.append(cameraLostSentence());
        } else if (found.hadFootage) {
            sentences.append(lostSentence());
        }
        // Sound that is in no video stays where the sentence says.
        if (found.keptSounds.isEmpty()) folder->remove();
        else folder->keep();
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

QString RecordingRecovery::restartedSentence()
{
    return QStringLiteral("It had been restarted, so its earlier take is in your library too.");
}

QString RecordingRecovery::separatedSentence(Separated separated)
{
    return separated == Separated::withTheirSound
               ? QStringLiteral("Its parts could not be joined, so each is in your library on its own with its stretch of the sound.")
               : QStringLiteral("Its parts could not be joined, so each is in your library on its own.");
}

QString RecordingRecovery::picturesLostSentence()
{
    return QStringLiteral("Some of its pictures could not be played and are missing.");
}

QString RecordingRecovery::soundKeptSentence(const QStringList& sounds)
{
    return QStringLiteral("Its sound could not be put under all of its pictures, so it is kept whole in %1.")
        .arg(sounds.join(QStringLiteral(" and ")));
}

QString RecordingRecovery::lostSentence()
{
    return QStringLiteral("A recording that ended unexpectedly could not be recovered: nothing of it was playable.");
}

} // namespace vesk
