#include "recording/RecordingAssembly.h"

#include "library/InBackground.h"
#include "library/CancellationError.h"
#include "library/Files.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/media/Asset.h"
#include "platform/media/Joiner.h"
#include "recording/RecordingCameraNote.h"
#include "recording/RecordingPartNote.h"
#include "recording/RecordingSoundNote.h"
#include "recording/capture/RecordingPointerStore.h"
#include "ui/RecordingDurationLabel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <numeric>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

namespace {

using media::Asset;
using media::Time;
using media::TimeRange;

constexpr qint32 hostTimescale = 1'000'000'000;

// A flag that worker threads read, raised when the caller's task is cancelled.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

CancelFlag cancelFlagOf(const std::shared_ptr<CancellableTask>& task)
{
    auto flag = std::make_shared<std::atomic<bool>>(task && task->isCancelled());
    if (task) QObject::connect(task.get(), &CancellableTask::cancelRequested, task.get(), [flag] { *flag = true; });
    return flag;
}

std::function<void()> cancelCheck(const CancelFlag& flag)
{
    return [flag] {
        if (*flag) throw CancellationError();
    };
}

bool wasCancelled(const std::shared_ptr<CancellableTask>& task)
{
    return task && task->isCancelled();
}

QString standardized(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The first video track, or the cursor-data refusal.
Asset::Track videoTrackForCursor(const Asset& asset)
{
    const std::optional<Asset::Track> video = asset.videoTrack();
    if (!video) throw VeskError(RecordingPointerTrack::invalidSentence());
    return *video;
}

void storeCursorTrack(const RecordingPointerTrack& track, const QString& video)
{
    Files::writeAtomically(RecordingPointerStore::cursorPath(video), RecordingPointerStore::data(track, video));
}

QString newFileIn(const QString& directory, const char* prefix)
{
    return QDir(directory).filePath(QLatin1String(prefix) + newUuidText() + QStringLiteral(".mp4"));
}

// The part's screen video with its camera picture at `composite`, and the part's cursor track carried over onto
// it with the camera's stretch marked. Blocks.
void compositeCamera(const RecordingPart& part, const QString& composite, const CameraMovieExport::Function& cameraExport,
                     const CancelFlag& cancelled, const std::function<void(double)>& progress)
{
    const RecordingPart::Camera& camera = *part.camera;
    cameraExport(CameraMovieExport::Request{part.url, camera.screenStart, camera.url, camera.start, camera.options, composite, progress},
                 cancelCheck(cancelled));
    const std::optional<RecordingPointerTrack> track = RecordingPointerStore::load(part.url);
    if (!track) return;

    const Asset::Track screen = videoTrackForCursor(Asset::probe(part.url));
    const Asset::Track clip = videoTrackForCursor(Asset::probe(camera.url));
    const TimeRange screenRange = screen.range;
    const TimeRange cameraRange = clip.range;

    // Where the camera track begins, measured from the part's first screen frame.
    const Time offset = (Time(camera.start, hostTimescale) + cameraRange.start) - Time(camera.screenStart, hostTimescale);
    if (!offset.isNumeric() || !screenRange.duration.isNumeric() || !cameraRange.start.isNumeric()
        || !cameraRange.duration.isNumeric() || !(screenRange.duration > Time::zero())
        || !(cameraRange.duration > Time::zero())) {
        throw VeskError(RecordingAssembly::timingUnreadableSentence());
    }
    const std::optional<CameraMovieExport::Alignment> alignment = CameraMovieExport::align(screenRange.duration, cameraRange.duration, offset);
    if (!alignment) throw VeskError(RecordingAssembly::noOverlapSentence());
    const Time overlapStart = alignment->lead;
    const Time overlapLength = alignment->overlap;

    const Time duration = Asset::probe(composite).duration();
    RecordingPointerTrack carried{duration.seconds(), track->sliced(screenRange.start.seconds(), screenRange.end().seconds(), 0),
                                  track->defaultOptions};
    carried.showCamera(camera.options, overlapStart.seconds(), (overlapStart + overlapLength).seconds());
    storeCursorTrack(carried, composite);
}

// One cursor file for the joined video from the cursor files of the joined outputs, whose video ranges were
// `ranges`. Blocks.
void mergeCursorFiles(const QStringList& outputs, const std::vector<TimeRange>& ranges, const QString& joined)
{
    QList<RecordingPointerSection> sections;
    std::optional<RecordingPointerOptions> defaults;
    double offset = 0;
    for (qsizetype index = 0; index < outputs.size(); ++index) {
        const QString& output = outputs.at(index);
        const TimeRange& range = ranges.at(size_t(index));
        if (const std::optional<RecordingPointerTrack> track = RecordingPointerStore::load(output)) {
            sections.append(track->sliced(range.start.seconds(), range.end().seconds(), offset));
            defaults = track->defaultOptions;
        }
        offset += range.duration.seconds();
    }
    if (sections.isEmpty()) return;
    const Time duration = Asset::probe(joined).duration();
    storeCursorTrack(RecordingPointerTrack{duration.seconds(), sections, *defaults}, joined);
}

// The length of each part's pictures in seconds where it has a camera to draw in, else (or when unreadable) 0.
// Blocks.
std::vector<double> cameraLengths(const QList<RecordingPart>& parts)
{
    std::vector<double> lengths;
    for (const RecordingPart& part : parts) {
        double seconds = 0;
        try {
            const std::optional<Asset::Track> video = part.camera ? Asset::probe(part.url).videoTrack() : std::nullopt;
            if (video && video->range.duration.isNumeric()) seconds = video->range.duration.seconds();
        } catch (const std::exception&) {
            // Unreadable here: the composite says why; its progress weighs nothing.
        }
        lengths.push_back(seconds);
    }
    return lengths;
}

// A composite's fractions, told on any thread, as fractions of the whole save starting at `from` and weighing
// `weight`, told on the main thread.
std::function<void(double)> onMainThread(const std::function<void(double)>& progress, double from, double weight)
{
    return [progress, from, weight](double fraction) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [progress, told = from + weight * fraction] { progress(told); },
                                  Qt::QueuedConnection);
    };
}

std::optional<QString> joinedWarning(const QStringList& warnings)
{
    if (warnings.isEmpty()) return std::nullopt;
    return warnings.join(QLatin1Char(' '));
}

// The take's sound can go under pictures: a file with sound in it. Blocks; throws otherwise.
void checkAudible(const QString& path)
{
    if (Asset::probe(path).audioTracks().empty()) throw VeskError(QStringLiteral("Could not preserve recorded audio."));
}

// The files of a finished recording with their warnings, and what is said of the take's sound at `soundPath` when
// it is not under every file (for `reason`, when the warnings do not say it yet): the sound is kept where it is,
// or said to be lost when there is no file left to keep.
RecordingResult resultOf(QStringList files, QStringList warnings, const std::optional<QString>& soundPath, bool soundUnderAll,
                         const QString& reason)
{
    RecordingResult result{std::move(files), std::nullopt, std::nullopt};
    if (soundPath && !soundUnderAll) {
        if (QFileInfo::exists(*soundPath)) {
            result.keptSound = *soundPath;
            // The path last: a status line too narrow for it shortens it rather than the reason.
            warnings.append(reason.isEmpty() ? RecordingAssembly::soundApartSentence() : reason);
            warnings.append(RecordingAssembly::soundKeptSentence(*soundPath));
        } else {
            warnings.append(RecordingAssembly::soundLostPrefix() + (reason.isEmpty() ? QStringLiteral("its file is missing.") : reason));
        }
    }
    result.warning = joinedWarning(warnings);
    return result;
}

} // namespace

QString RecordingAssembly::noVideoSentence()
{
    return QStringLiteral("No video frames were recorded. Please try again.");
}

QString RecordingAssembly::noPlayableFramesSentence()
{
    return QStringLiteral("The recorded video has no playable frames. Please try again.");
}

std::optional<QString> RecordingAssembly::missingPicturesSentence(const QList<RecordingPart>& parts)
{
    // A Resume's first picture a few frames late is a busy machine's jitter; longer is a stretch the user misses.
    constexpr std::chrono::milliseconds lateOpening{200};
    QStringList missing;
    std::chrono::nanoseconds at{0};
    for (const RecordingPart& part : parts) {
        const std::chrono::nanoseconds without = part.pictureless ? part.length : part.unpictured;
        const double seconds = std::chrono::duration<double>(without).count();
        if (part.pictureless || without >= lateOpening) {
            missing.append(QStringLiteral("%1 seconds at %2")
                               .arg(QString::number(std::max(seconds, 0.1), 'f', 1),
                                    RecordingDurationLabel::formatted(std::chrono::duration<double>(at).count())));
        }
        at += std::max(part.length, std::chrono::nanoseconds(0));
    }
    if (missing.isEmpty()) return std::nullopt;
    const QString last = missing.takeLast();
    const QString list = missing.isEmpty() ? last : missing.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("Part of your recording is missing: the screen gave no picture for %1.").arg(list);
}

QString RecordingAssembly::noPartsSentence()
{
    return QStringLiteral("No recorded parts are available.");
}

QString RecordingAssembly::withoutCameraPrefix()
{
    return QStringLiteral("A recorded part was saved without camera: ");
}

QString RecordingAssembly::soundLostPrefix()
{
    return QStringLiteral("The recording’s sound could not be saved: ");
}

QString RecordingAssembly::soundApartSentence()
{
    return QStringLiteral("The recording’s sound could not be saved with its pictures.");
}

QString RecordingAssembly::soundKeptSentence(const QString& path)
{
    return QStringLiteral("What was recorded of the sound is kept in %1.").arg(path);
}

QString RecordingAssembly::joinFailedPrefix()
{
    return QStringLiteral("Could not join the recording. Your recorded parts were preserved separately: ");
}

QString RecordingAssembly::timingUnreadableSentence()
{
    return QStringLiteral("The camera and screen timing could not be read.");
}

QString RecordingAssembly::noOverlapSentence()
{
    return QStringLiteral("The camera and screen recordings do not overlap.");
}

QCoro::Task<Asset> RecordingAssembly::validate(QString path)
{
    QCoro::Task<Asset> checking = inBackground([path] {
        Asset asset = Asset::probe(path);
        checkPlayable(asset);
        return asset;
    });
    co_return co_await checking;
}

void RecordingAssembly::checkPlayable(const QString& path)
{
    checkPlayable(Asset::probe(path));
}

void RecordingAssembly::checkPlayable(const Asset& asset)
{
    const std::optional<Asset::Track> video = asset.videoTrack();
    if (!video) throw VeskError(noVideoSentence());
    const TimeRange range = video->range;
    if (!range.start.isNumeric() || !range.duration.isNumeric() || !(range.duration > Time::zero())) {
        throw VeskError(noPlayableFramesSentence());
    }
}

QCoro::Task<std::vector<TimeRange>> RecordingAssembly::join(QStringList parts, QString output,
                                                            std::optional<media::Joiner::Sound> sound,
                                                            std::shared_ptr<CancellableTask> cancel)
{
    if (wasCancelled(cancel)) throw CancellationError();
    const CancelFlag cancelled = cancelFlagOf(cancel);
    QCoro::Task<std::vector<TimeRange>> joining = inBackground(
        [parts, output, sound, cancelled] { return media::Joiner::join(parts, output, sound, cancelCheck(cancelled)); });
    std::vector<TimeRange> ranges = co_await joining;
    // Finished, but nobody wants it any more.
    if (wasCancelled(cancel)) {
        QFile::remove(output);
        throw CancellationError();
    }
    co_return ranges;
}

RecordingAssembly::Separate RecordingAssembly::joinEachWithItsSound(const QStringList& files, const media::Joiner::Sound& sound,
                                                                   const QString& directory,
                                                                   const std::function<void()>& checkCancelled)
{
    Separate separate;
    Time at = sound.start;
    for (const QString& file : files) {
        const QString alone = newFileIn(directory, "joined-");
        bool joined = false;
        std::vector<TimeRange> ranges;
        try {
            ranges = media::Joiner::join({file}, alone, media::Joiner::Sound{sound.path, at}, checkCancelled);
            joined = true;
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            // Stays as it is.
        }
        if (joined) {
            separate.files.append(alone);
            try {
                mergeCursorFiles({file}, ranges, alone);
            } catch (const std::exception&) {
                // The sound matters more than a cursor file that no longer matches its video.
            }
        } else {
            separate.files.append(file);
            ++separate.withoutSound;
        }
        at += videoTrackForCursor(Asset::probe(file)).range.duration;
    }
    return separate;
}

void RecordingAssembly::discardRestartedParts(const QList<RecordingPart>& parts, const QString& folder)
{
    const QString directory = standardized(folder);
    for (const RecordingPart& part : parts) {
        QStringList candidates{part.url, RecordingPointerStore::cursorPath(part.url), RecordingCameraNote::path(part.url),
                               RecordingPartNote::path(part.url)};
        if (part.camera) candidates.append(part.camera->url);
        if (part.sound) candidates.append({part.sound->path(), RecordingSoundNote::path(part.sound->path())});
        for (const QString& candidate : candidates) {
            if (candidate.isEmpty() || !QFileInfo(candidate).isAbsolute()) continue;
            const QString path = standardized(candidate);
            if (QFileInfo(path).path() != directory) continue;
            struct stat status {};
            if (::lstat(QFile::encodeName(path).constData(), &status) != 0) continue;
            // A link goes, never its target; a folder stays.
            if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) ::unlink(QFile::encodeName(path).constData());
        }
    }
}

QCoro::Task<RecordingResult> RecordingAssembly::finish(QList<RecordingPart> parts, QString directory,
                                                       std::shared_ptr<CancellableTask> cancel,
                                                       CameraMovieExport::Function cameraExport, std::function<void(double)> progress)
{
    const CancelFlag cancelled = cancelFlagOf(cancel);
    QStringList warnings;
    for (const RecordingPart& part : parts) {
        if (part.warning) warnings.append(*part.warning);
    }
    if (const std::optional<QString> missing = missingPicturesSentence(parts)) warnings.append(*missing);
    // The take's sound, encoded while it was recorded, is completed and goes under the pictures at the join;
    // sound that cannot be read leaves the pictures to be saved without it.
    std::optional<media::Joiner::Sound> sound;
    std::optional<QString> soundPath;
    QString soundFailure;
    const auto withSound = std::find_if(parts.begin(), parts.end(), [](const RecordingPart& part) { return part.sound != nullptr; });
    if (withSound != parts.end()) {
        const std::shared_ptr<media::TakeSound> take = withSound->sound;
        soundPath = take->path();
        // Parts before it have no sound (the take's sound file could not be made when they began): the sound
        // begins where the first part with it does.
        QStringList without;
        for (auto part = parts.begin(); part != withSound; ++part) without.append(part->url);
        std::exception_ptr failure;
        Time lead = Time::zero();
        try {
            QCoro::Task<Time> completing = inBackground([take, without] {
                take->finish();
                checkAudible(take->path());
                Time length = Time::zero();
                for (const QString& url : without) length += videoTrackForCursor(Asset::probe(url)).range.duration;
                return length;
            });
            lead = co_await completing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) soundFailure = describe(failure);
        else sound = media::Joiner::Sound{take->path(), -lead};
    }
    const auto result = [&](QStringList files, bool soundUnderAll) {
        return resultOf(std::move(files), warnings, soundPath, soundUnderAll && soundFailure.isEmpty(), soundFailure);
    };
    // Composites take their while, each in proportion to its part: how far they are is told as they go.
    std::vector<double> lengths(size_t(parts.size()), 0.0);
    if (progress) {
        QCoro::Task<std::vector<double>> measuring = inBackground([parts] { return cameraLengths(parts); });
        lengths = co_await measuring;
    }
    const double total = std::accumulate(lengths.begin(), lengths.end(), 0.0);
    double done = 0;
    QStringList outputs;
    for (qsizetype index = 0; index < parts.size(); ++index) {
        const RecordingPart& part = parts.at(index);
        if (wasCancelled(cancel)) throw CancellationError();
        if (!part.camera) {
            outputs.append(part.url);
            continue;
        }
        const QString composite = newFileIn(directory, "camera-");
        std::function<void(double)> composited;
        if (progress && total > 0) composited = onMainThread(progress, done / total, lengths[size_t(index)] / total);
        done += lengths[size_t(index)];
        std::exception_ptr failure;
        try {
            QCoro::Task<> compositing = inBackground([part, composite, cameraExport, cancelled, composited] {
                compositeCamera(part, composite, cameraExport, cancelled, composited);
            });
            co_await compositing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            outputs.append(composite);
            continue;
        }
        if (wasCancelled(cancel)) throw CancellationError();
        outputs.append(part.url);
        warnings.append(withoutCameraPrefix() + describe(failure));
    }

    if (outputs.isEmpty()) throw VeskError(noPartsSentence());
    if (outputs.size() == 1 && !sound) co_return result(outputs, true);

    const QString joined = newFileIn(directory, "joined-");
    std::exception_ptr failure;
    try {
        QCoro::Task<std::vector<TimeRange>> joining = join(outputs, joined, sound, cancel);
        const std::vector<TimeRange> ranges = co_await joining;
        QCoro::Task<> merging = inBackground([outputs, ranges, joined] { mergeCursorFiles(outputs, ranges, joined); });
        co_await merging;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return result({joined}, true);
    if (wasCancelled(cancel)) throw CancellationError();
    warnings.append(joinFailedPrefix() + describe(failure));
    if (!sound) co_return result(outputs, true);
    // Each part keeps its stretch of the take's sound where it can.
    Separate separate{outputs, int(outputs.size())};
    try {
        QCoro::Task<Separate> joining = inBackground([outputs, sound, directory, cancelled] {
            return joinEachWithItsSound(outputs, *sound, directory, cancelCheck(cancelled));
        });
        separate = co_await joining;
    } catch (...) {
        if (wasCancelled(cancel)) throw CancellationError();
    }
    co_return result(separate.files, separate.withoutSound == 0);
}

} // namespace vesk
