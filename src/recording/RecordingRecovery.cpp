#include "recording/RecordingRecovery.h"

#include "library/AppModel.h"
#include "library/Files.h"
#include "library/InBackground.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/Joiner.h"
#include "platform/media/OutputFile.h"
#include "platform/media/Remuxer.h"
#include "recording/RecordingAssembly.h"
#include "recording/RecordingCameraNote.h"
#include "recording/RecordingHandOver.h"
#include "recording/RecordingPartNote.h"
#include "recording/RecordingSoundNote.h"
#include "recording/RecordingWorkFolder.h"
#include "recording/capture/CameraMovieExport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace vesk {

namespace {

// What a recorded file of the folder holds.
enum class Footage { part, sound, camera };

// A recorded file of the folder, finished or cut short in its fragments.
struct Recorded {
    QString path;
    Footage footage;
    // The name, without its extension, of the file it is or was being written as; empty when a file cut short
    // does not say.
    QString target;
    bool cutShort = false;
    QDateTime written;
};

struct Piece {
    QString path;
    // When its source was last written: parts are written one after another.
    QDateTime written;
    // The name of the part's own file, without its extension; empty when unknown.
    QString part;
    bool playable = true;
    // Where its note places it, when it has one.
    bool noted = false;
    RecordingPartNote::Place place;
};

// A take's sound file, finished or in fragments.
struct TakeSoundFile {
    // Its name without extension, and a complete copy of what of it is readable; empty when nothing is.
    QString target;
    QString playable;
    QDateTime written;
    // When the take began; none when it left no note.
    std::optional<QDateTime> started;
};

// The parts of one take in recording order, and the index of its sound among the folder's; -1 without sound.
struct Take {
    int sound = -1;
    std::vector<Piece> pieces;
    // The sound its parts' notes name; empty without.
    QString named;
    // Its parts' notes name a sound that is not there.
    bool soundMissing = false;
};

QString cameraClipPrefix()
{
    return QStringLiteral("Vesk-camera-");
}

QString takeSoundPrefix()
{
    return QStringLiteral("sound-");
}

QString partPrefix()
{
    return QStringLiteral("part-");
}

QString newVideoIn(const QString& folder, const char* prefix)
{
    return QDir(folder).filePath(QLatin1String(prefix) + newUuidText() + QStringLiteral(".mp4"));
}

// What kind of recorded file a name is; none for anything else (notes, cursor files, what a save or an earlier
// recovery made of the recorded files).
std::optional<Footage> footageOf(const QString& name, bool cutShort, const QString& target)
{
    if (target.startsWith(cameraClipPrefix())) {
        if (cutShort || name.endsWith(QLatin1String(".mov"))) return Footage::camera;
        return std::nullopt;
    }
    if (!cutShort && !name.endsWith(QLatin1String(".mp4"))) return std::nullopt;
    if (target.startsWith(takeSoundPrefix())) return Footage::sound;
    // A part cut short by an earlier version may not say what it was.
    if (target.startsWith(partPrefix()) || (cutShort && target.isEmpty())) return Footage::part;
    return std::nullopt;
}

// Where the playable copy of the file written as `target` goes: named after it, so that a recovery cut short and
// run again replaces its copy rather than leaving a second one in a folder that may be kept.
QString copyPath(const QString& folder, const QString& target)
{
    return target.isEmpty() ? newVideoIn(folder, "recovered-") : QDir(folder).filePath(QStringLiteral("recovered-") + target + QStringLiteral(".mp4"));
}

// A playable movie of what a file cut short in its fragments holds. Throws when nothing of it is playable.
QString playableCopy(const QString& fragments, const QString& folder, const QString& target)
{
    const QString copy = copyPath(folder, target);
    media::Remuxer::remux(fragments, copy);
    RecordingAssembly::checkPlayable(copy);
    return copy;
}

// A complete copy of sound cut short in its fragments. Throws when nothing of it is readable.
QString playableSoundCopy(const QString& fragments, const QString& folder, const QString& target)
{
    const QString copy = copyPath(folder, target);
    media::Remuxer::remux(fragments, copy);
    if (media::Asset::probe(copy).audioTracks().empty()) throw VeskError(RecordingRecovery::lostSentence());
    return copy;
}

bool readableSound(const QString& path)
{
    try {
        return !media::Asset::probe(path).audioTracks().empty();
    } catch (const std::exception&) {
        return false;
    }
}

// Whether a recorded file that could not be made playable held anything: a finished file always did; one cut
// short before its first fragment was on the disk did not.
bool heldSomething(const Recorded& file)
{
    return !file.cutShort || media::Remuxer::holdsFragment(file.path);
}

// The files of one target, the finished one first: it was completed after its fragments.
std::vector<const Recorded*> finishedFirst(std::vector<const Recorded*> files)
{
    std::stable_sort(files.begin(), files.end(), [](const Recorded* a, const Recorded* b) { return !a->cutShort && b->cutShort; });
    return files;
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
        const QString playable =
            media::OutputFile::isHiddenName(QFileInfo(clip).fileName()) ? playableCopy(clip, folder, clipName) : clip;
        const QString composite = newVideoIn(folder, "camera-");
        CameraMovieExport::exportMovie({piece.path, camera->screenStart, playable, camera->start, camera->options, composite});
        cameraClips.remove(clipName);
        return composite;
    } catch (const std::exception&) {
        return piece.path;
    }
}

// "1 minute 23 seconds", "12 seconds", "less than a second".
QString lengthText(double seconds)
{
    const qint64 whole = std::max<qint64>(0, std::llround(seconds));
    if (whole == 0) return QStringLiteral("less than a second");
    const qint64 minutes = whole / 60;
    const qint64 rest = whole % 60;
    QStringList parts;
    if (minutes > 0) parts.append(minutes == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(minutes));
    if (rest > 0 || minutes == 0) parts.append(rest == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(rest));
    return parts.join(QLatin1Char(' '));
}

// A folder's videos on their way into the library.
struct HandedOver {
    RecordingHandOver handOver;
    // The length of its videos still in the folder, for a hand-over that does not say what to tell.
    double seconds = 0;
};

int indexOfId(const QList<CaptureItem>& items, const QUuid& id)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const CaptureItem& item) { return item.id == id; });
    return found == items.end() ? -1 : int(found - items.begin());
}

// What goes into the library from a folder: what a kill left on its way there, or what the folder's recorded files
// give, handed over on the disk before the first goes in. Blocks.
HandedOver handOverOf(const QString& folder)
{
    HandedOver handed;
    if (const std::optional<RecordingHandOver> left = RecordingHandOver::read(folder)) {
        handed.handOver = *left;
        if (left->sentence.isEmpty()) {
            for (const RecordingHandOver::Video& video : left->videos) {
                try {
                    handed.seconds += media::Asset::probe(QDir(folder).filePath(video.file)).duration().seconds();
                } catch (const std::exception&) {
                    // In the library already.
                }
            }
        }
        return handed;
    }
    RecordingRecovery::Found found;
    try {
        found = RecordingRecovery::recover(folder);
    } catch (const std::exception&) {
        found = RecordingRecovery::Found{};
        found.hadFootage = true;
        found.unreadable = true;
    }
    for (const RecordingRecovery::Video& video : found.videos) {
        handed.handOver.videos.append({QFileInfo(video.path).fileName(), QUuid::createUuid(), video.title, found.size});
    }
    handed.handOver.sentence = RecordingRecovery::sentences(found, folder).join(QLatin1Char(' '));
    handed.handOver.keep = RecordingRecovery::keeps(found);
    if (!handed.handOver.videos.isEmpty()) {
        try {
            handed.handOver.write(folder);
        } catch (const std::exception&) {
            // The videos go in all the same; only a kill while they do would add one again.
        }
    }
    return handed;
}

} // namespace

RecordingRecovery::Found RecordingRecovery::recover(const QString& folder)
{
    Found found;
    // Every recorded file: parts, takes' sounds and camera clips, finished or in fragments.
    std::vector<Recorded> files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        // Never read through a link, from a pipe or into a folder: none of them is what the recorder wrote, and
        // none is deleted with the folder.
        if (Files::kind(entry.filePath()) != Files::Kind::Regular) {
            found.unreadable = true;
            continue;
        }
        const QString name = entry.fileName();
        // A file being written when the recording was cut short, in fragments that each stand alone.
        const bool cutShort = media::OutputFile::isHiddenName(name) && name.endsWith(QLatin1String(".mp4"));
        const QString target = cutShort ? media::OutputFile::targetOfHiddenName(name) : entry.completeBaseName();
        if (const std::optional<Footage> footage = footageOf(name, cutShort, target)) {
            files.push_back({entry.filePath(), *footage, target, cutShort, entry.lastModified()});
        }
    }
    // The files of each target: a file finished while Vesk was killed may still have its fragments beside it. A
    // file cut short that does not say what it was stands alone.
    std::vector<std::vector<const Recorded*>> groups;
    QHash<QString, size_t> groupOf;
    for (const Recorded& file : files) {
        const QString key = file.target.isEmpty() ? file.path : QString::number(int(file.footage)) + file.target;
        if (!groupOf.contains(key)) {
            groupOf.insert(key, groups.size());
            groups.emplace_back();
        }
        groups[groupOf.value(key)].push_back(&file);
    }

    std::vector<Piece> pieces;
    std::vector<TakeSoundFile> sounds;
    // Camera clips by the name of the clip they were written as.
    QHash<QString, QString> cameraClips;
    for (const std::vector<const Recorded*>& group : groups) {
        const Recorded& first = *group.front();
        QDateTime written;
        for (const Recorded* file : group) written = std::max(written, file->written);
        if (first.footage == Footage::camera) {
            cameraClips.insert(first.target, finishedFirst(group).front()->path);
            continue;
        }
        QString playable;
        bool held = false;
        for (const Recorded* file : finishedFirst(group)) {
            try {
                if (first.footage == Footage::sound) {
                    playable = file->cutShort ? playableSoundCopy(file->path, folder, file->target)
                               : readableSound(file->path) ? file->path
                                                           : QString();
                } else if (file->cutShort) {
                    playable = playableCopy(file->path, folder, file->target);
                } else {
                    RecordingAssembly::checkPlayable(file->path);
                    playable = file->path;
                }
            } catch (const std::exception&) {
                // Nothing of it is playable.
            }
            if (!playable.isEmpty()) break;
            held = held || heldSomething(*file);
        }
        // What was recorded but cannot be played stays for the user.
        if (playable.isEmpty() && held) found.unreadable = true;
        if (first.footage == Footage::sound) {
            const QString finishedPath = QDir(folder).filePath(first.target + QStringLiteral(".mp4"));
            sounds.push_back({first.target, playable, written, RecordingSoundNote::started(finishedPath)});
            continue;
        }
        found.hadFootage = true;
        // A part killed before its first fragment was on the disk left nothing: no picture of it is missing.
        if (playable.isEmpty() && !held) continue;
        std::optional<RecordingPartNote::Place> place;
        if (!first.target.isEmpty())
            place = RecordingPartNote::read(RecordingPartNote::path(QDir(folder).filePath(first.target + QStringLiteral(".mp4"))));
        // Nothing of it is playable: it still tells where its take's sound goes on.
        pieces.push_back({playable.isEmpty() ? first.path : playable, written, first.target, !playable.isEmpty(), place.has_value(),
                          place.value_or(RecordingPartNote::Place{})});
    }

    // In the order they began; one without its note (a folder from before they had one) as if before every part.
    std::stable_sort(sounds.begin(), sounds.end(), [](const TakeSoundFile& a, const TakeSoundFile& b) {
        return std::pair(a.started.value_or(QDateTime()), a.written) < std::pair(b.started.value_or(QDateTime()), b.written);
    });
    std::vector<Take> takes;
    const bool noted = std::all_of(pieces.begin(), pieces.end(), [](const Piece& piece) { return piece.noted; });
    if (noted) {
        // Each part names its take and its take's sound, and when it began on the steady clock. Parts recorded
        // before a late sound came name none and are of the take all the same; a note that does not name its take
        // (from before notes did) goes by the sound alone, the parts that awaited it with the parts that name it.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.place.began < b.place.began; });
        const auto sameTake = [](const Take& take, const Piece& piece) {
            const RecordingPartNote::Place& last = take.pieces.back().place;
            if (last.take > 0 && piece.place.take > 0) return last.take == piece.place.take;
            if (take.named == piece.place.sound) return true;
            return take.named.isEmpty() && last.soundAwaited && !piece.place.sound.isEmpty();
        };
        for (const Piece& piece : pieces) {
            if (takes.empty() || !sameTake(takes.back(), piece)) takes.emplace_back();
            Take& take = takes.back();
            take.pieces.push_back(piece);
            const QString& named = piece.place.sound;
            if (named.isEmpty() || !take.named.isEmpty()) continue;
            take.named = named;
            const QString target = QFileInfo(named).completeBaseName();
            const auto sound = std::find_if(sounds.begin(), sounds.end(), [&](const TakeSoundFile& s) { return s.target == target; });
            if (sound != sounds.end()) take.sound = int(sound - sounds.begin());
            take.soundMissing = sound == sounds.end();
        }
    } else {
        // A folder from before parts had notes: each part belongs to the take whose sound began last before the
        // part was last written, both on the file system's clock.
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.written < b.written; });
        for (const Piece& piece : pieces) {
            int sound = sounds.empty() ? -1 : 0;
            for (size_t index = 0; index < sounds.size(); ++index) {
                if (!sounds[index].started || *sounds[index].started <= piece.written) sound = int(index);
            }
            if (takes.empty() || takes.back().sound != sound) takes.push_back({sound, {}, {}, false});
            takes.back().pieces.push_back(piece);
        }
    }

    std::vector<QStringList> recovered;
    // The sounds that went with pictures, under them or kept beside them.
    std::vector<bool> heard(sounds.size(), false);
    for (const Take& take : takes) {
        QStringList videos;
        // A part missing before the take's last one leaves the sound of the parts after it unplaceable.
        bool gap = false;
        // Parts recorded while the sound was awaited: the sound begins where the first that heard it does, as
        // long into the pictures as they last, and later still where it joined that part after it began. Without
        // notes naming it, the sound begins with the pictures.
        bool awaited = false;
        bool named = take.named.isEmpty();
        media::Time lead = media::Time::zero();
        double late = 0;
        for (size_t index = 0; index < take.pieces.size(); ++index) {
            const Piece& piece = take.pieces[index];
            const bool first = !named && piece.place.sound == take.named;
            named = named || first;
            awaited = awaited || piece.place.soundAwaited;
            if (piece.playable) {
                videos.append(withCamera(piece, folder, cameraClips));
                if (!named) {
                    if (const std::optional<media::Asset::Track> video = media::Asset::probe(videos.back()).videoTrack())
                        lead += video->range.duration;
                }
            } else {
                found.picturesLost = true;
                gap = gap || index + 1 < take.pieces.size();
            }
            if (first) late = lead.seconds() + std::max<qint64>(0, piece.place.heard - piece.place.began) / 1e9;
        }
        if (videos.isEmpty()) continue;
        std::optional<media::Joiner::Sound> sound;
        if (take.sound >= 0) {
            heard[size_t(take.sound)] = true;
            const QString& playable = sounds[size_t(take.sound)].playable;
            if (!playable.isEmpty()) sound = media::Joiner::Sound{playable, -lead};
        }
        // Recorded with sound, and back without it, or its sound chosen but never come.
        if (take.soundMissing || (take.sound >= 0 && !sound) || (awaited && take.named.isEmpty())) found.soundLost = true;
        if (sound && std::llround(late) > 0 && found.soundLate == 0) found.soundLate = late;
        if (sound && gap) {
            found.keptSounds.append(sound->path);
            sound.reset();
        }
        // The pictures are joined with the take's sound, even one video alone.
        if (videos.size() > 1 || sound) {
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
        recovered.push_back(videos);
    }
    // Sound of a take none of whose pictures reached the disk. Where no picture of the folder did, no take began:
    // Vesk ended while the first was still to come, and its sound goes with the folder.
    for (size_t index = 0; index < sounds.size() && !pieces.empty(); ++index) {
        if (!heard[index] && !sounds[index].playable.isEmpty()) found.soundsWithoutPictures.append(sounds[index].playable);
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

QStringList RecordingRecovery::sentences(const Found& found, const QString& folder)
{
    QStringList said;
    if (!found.videos.isEmpty()) {
        said.append(recoveredSentence(found.seconds));
        if (found.takes > 1) said.append(restartedSentence());
        if (found.separated != Separated::no) said.append(separatedSentence(found.separated));
        if (found.picturesLost) said.append(picturesLostSentence());
        if (found.soundLost) said.append(soundLostSentence());
        else if (found.soundLate > 0) said.append(soundLateSentence(found.soundLate));
        if (!found.keptSounds.isEmpty()) said.append(soundKeptSentence(found.keptSounds));
        if (found.cameraLost) said.append(cameraLostSentence());
    } else if (found.hadFootage || !found.soundsWithoutPictures.isEmpty()) {
        said.append(lostSentence());
    }
    if (!found.soundsWithoutPictures.isEmpty()) said.append(soundWithoutPicturesSentence(found.soundsWithoutPictures));
    if (found.unreadable) said.append(unreadableKeptSentence(folder));
    return said;
}

bool RecordingRecovery::keeps(const Found& found)
{
    return found.unreadable || !found.keptSounds.isEmpty() || !found.soundsWithoutPictures.isEmpty();
}

QCoro::Task<> RecordingRecovery::run(AppModel& model, QStringList places)
{
    QStringList said;
    QStringList folders;
    for (const QString& place : places) folders.append(RecordingWorkFolder::candidates(place));
    for (const QString& path : folders) {
        const std::shared_ptr<RecordingWorkFolder> folder = RecordingWorkFolder::claim(path);
        if (!folder) continue;
        // Kept for the user, who finds the latest folder kept from the library.
        const auto keep = [&model, folder] {
            folder->keep();
            model.setKeptRecordingFolder(folder->path());
        };
        const auto work = [folder] { return handOverOf(folder->path()); };
        HandedOver handed;
        try {
            handed = co_await inBackground(work);
        } catch (const std::exception&) {
            handed.handOver.sentence = lostSentence() + QLatin1Char(' ') + unreadableKeptSentence(folder->path());
            handed.handOver.keep = true;
        }
        bool added = false;
        try {
            for (const RecordingHandOver::Video& video : handed.handOver.videos) {
                const QString file = QDir(folder->path()).filePath(video.file);
                // In the library already: what a kill left of it here is a second name of the library's file,
                // which a kept folder would hold for nothing.
                if (indexOfId(model.items(), video.id) >= 0) {
                    QFile::remove(file);
                    continue;
                }
                if (Files::kind(file) != Files::Kind::Regular) continue;
                QCoro::Task<> adding = model.addVideo(file, video.size.width(), video.size.height(), video.title, video.id);
                co_await std::move(adding);
                added = true;
            }
        } catch (const std::exception& error) {
            keep();
            said.append(QStringLiteral("Could not add a recovered recording to the library. Its files are retained in %1. %2")
                            .arg(folder->path(), describe(error)));
            continue;
        }
        if (!handed.handOver.sentence.isEmpty()) said.append(handed.handOver.sentence);
        else if (added) said.append(recoveredSentence(handed.seconds));
        // What is in no video stays where the sentence says.
        if (handed.handOver.keep) keep();
        else folder->remove();
    }
    // Folders kept at earlier starts are still there for the user.
    if (!model.keptRecordingFolder()) {
        for (const QString& place : places) {
            const QStringList kept = RecordingWorkFolder::kept(place);
            if (!kept.isEmpty()) {
                model.setKeptRecordingFolder(kept.first());
                break;
            }
        }
    }
    if (!said.isEmpty()) model.setStatus(said.join(QLatin1Char(' ')));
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

QString RecordingRecovery::soundLateSentence(double seconds)
{
    return QStringLiteral("The sound server answered only %1 into it, so it has no sound before then.").arg(lengthText(seconds));
}

QString RecordingRecovery::soundLostSentence()
{
    return QStringLiteral("Its sound could not be recovered.");
}

QString RecordingRecovery::soundWithoutPicturesSentence(const QStringList& sounds)
{
    return QStringLiteral("Its sound had no pictures to go with and is kept in %1.").arg(sounds.join(QStringLiteral(" and ")));
}

QString RecordingRecovery::unreadableKeptSentence(const QString& folder)
{
    return QStringLiteral("What of it could not be read is kept in %1.").arg(folder);
}

QString RecordingRecovery::lostSentence()
{
    return QStringLiteral("A recording that ended unexpectedly could not be recovered: nothing of it was playable.");
}

} // namespace vesk
