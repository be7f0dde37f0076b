#include "recording/edit/RecordingExport.h"

#include "library/Files.h"
#include "library/UuidText.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "platform/media/GifWriter.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingCanvasComposition.h"
#include "recording/edit/RecordingEditComposition.h"
#include "recording/edit/RecordingProjectStore.h"
#include "recording/edit/RecordingZoomTrack.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>

#include <sys/stat.h>

namespace vesk {

namespace {

constexpr qint32 exportTimescale = 60000;
constexpr double rangeEndTolerance = 0.0001;
constexpr double mp4ProgressCap = 0.98;
constexpr double gifProgressShare = 0.95;
constexpr qint64 mp4ProgressIntervalMs = 100;

// The path with symbolic links resolved and "." and ".." removed, also for a file that does not exist yet
// (its folder is resolved instead).
QString resolvedPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty()) return canonical;
    const QString folder = info.absoluteDir().canonicalPath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : QDir(folder).filePath(info.fileName());
}

// Whether both paths lead to one file: the same resolved path, or the same inode (a hard link).
bool sameFile(const QString& a, const QString& b)
{
    if (resolvedPath(a) == resolvedPath(b)) return true;
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 && ::stat(QFile::encodeName(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// The clip rule: a plan belongs to these kept clips, or without them to the whole recording in one clip.
bool madeFor(const RecordingEdits& plan, const std::optional<RecordingEdits>& edits)
{
    if (edits) {
        if (plan.sourceDuration() != edits->sourceDuration() || plan.frameRate() != edits->frameRate()
            || plan.segments.size() != edits->segments.size()) {
            return false;
        }
        for (qsizetype i = 0; i < plan.segments.size(); ++i) {
            const RecordingEditSegment& mine = plan.segments[i];
            const RecordingEditSegment& theirs = edits->segments[i];
            if (mine.id != theirs.id || mine.start != theirs.start || mine.end != theirs.end) return false;
        }
        return true;
    }
    return plan.segments.size() == 1 && plan.segments.front().start == 0
           && plan.segments.front().end == plan.sourceDuration();
}

// A write the system refused (a full disk, a quota, a lost drive): its cause is worth telling the user.
bool writeFailure(const PlatformError& failure)
{
    const int code = failure.code().value();
    return failure.code().category() == std::generic_category() && code > 0 && code < 4096;
}

// Removes the temporary file on every way out; after a successful rename there is nothing left to remove.
struct TemporaryFile {
    QString path;
    ~TemporaryFile() { QFile::remove(path); }
};

void writeMovie(const media::Composition& composition, const QString& path, double start, double end,
                const std::optional<RecordingCanvasComposition>& canvas, unsigned mode,
                const std::function<void(double)>& progress, const std::function<void()>& checkCancelled)
{
    media::ExportSession::Settings settings;
    settings.fileMode = mode;
    settings.range = media::TimeRange::fromStartEnd(media::Time::fromSeconds(start, exportTimescale),
                                                    media::Time::fromSeconds(end, exportTimescale));
    settings.forSharing = true;
    // Whoever receives the movie hears every source, also in a player that plays only the first sound track.
    settings.mixSound = true;
    if (canvas) canvas->configure(settings, composition.asset().uprightSize());
    QElapsedTimer sinceReport;
    sinceReport.start();
    settings.progress = [&](double fraction) {
        if (!progress || sinceReport.elapsed() < mp4ProgressIntervalMs) return;
        sinceReport.restart();
        progress(std::min(fraction, mp4ProgressCap));
    };
    settings.checkCancelled = checkCancelled;
    media::ExportSession::run(composition, path, settings);
}

// N(): hundredths rounded to the nearest whole one, halves away from zero.
qint64 hundredths(double seconds)
{
    return qint64(std::round(seconds * 100));
}

void writeGif(const media::Composition& composition, const QString& path, double start, double end,
              const RecordingGIFOptions& options, const std::optional<RecordingCanvasComposition>& canvas, unsigned mode,
              const std::function<void(double)>& progress, const std::function<void()>& checkCancelled)
{
    const QSize frameSize = canvas ? canvas->renderSize() : composition.asset().uprightSize();
    const double length = end - start;
    const std::int64_t frames = options.validate(length, QSizeF(frameSize));
    const double scale = std::min(double(options.edge) / std::max(frameSize.width(), frameSize.height()), 1.0);
    const QSize gifSize(std::max(1, int(std::lround(frameSize.width() * scale))),
                        std::max(1, int(std::lround(frameSize.height() * scale))));

    // Without drawing, the decoder shrinks the pictures itself; drawn frames are shrunk by the writer.
    media::FrameSource source(composition.asset(), canvas ? QSize() : gifSize);
    std::optional<media::GifWriter> writer;
    try {
        writer.emplace(path, gifSize, media::GifWriter::Palette::PerFrame, mode);
    } catch (const PlatformError& failure) {
        if (writeFailure(failure)) throw;
        throw VeskError(QStringLiteral("Could not create GIF."));
    }
    const double fps = double(options.fps);
    for (std::int64_t i = 0; i < frames; ++i) {
        if (checkCancelled) checkCancelled();
        const media::Time time = media::Time::fromSeconds(start + double(i) / fps, exportTimescale);
        const auto sourceTime = composition.sourceTime(time);
        QImage picture = source.frame(sourceTime ? *sourceTime : media::Time::zero(), checkCancelled).image;
        if (canvas) picture = canvas->instruction()->render(std::move(picture), time.seconds());
        // Delays come from rounded running times, so they add up to the length.
        const qint64 delay = hundredths(std::min(length, double(i + 1) / fps)) - hundredths(double(i) / fps);
        writer->addFrame(picture, int(std::max<qint64>(delay, 2)));
        if (progress) progress(double(i + 1) / double(frames) * gifProgressShare);
    }
    if (checkCancelled) checkCancelled();
    try {
        writer->finish();
    } catch (const PlatformError& failure) {
        if (writeFailure(failure)) throw;
        throw VeskError(QStringLiteral("GIF export failed."));
    }
}

} // namespace

QString RecordingExport::sameFileSentence()
{
    return QStringLiteral("Choose a different filename to keep the original recording.");
}

QString RecordingExport::invalidRangeSentence()
{
    return QStringLiteral("Choose a valid range within this recording.");
}

QString RecordingExport::temporaryPrefix()
{
    return QStringLiteral(".vesk-export-");
}

void RecordingExport::exportRange(const QString& source, const QString& target, const VideoTrimRange& range,
                                  const Format& format, const RecordingCanvasOptions& canvas,
                                  const std::optional<RecordingEdits>& edits,
                                  const std::optional<RecordingPointerPlan>& pointer,
                                  const std::optional<RecordingZoomPlan>& zooms, const std::function<void(double)>& progress,
                                  const std::function<void()>& checkCancelled)
{
    const auto cancelPoint = [&] {
        if (checkCancelled) checkCancelled();
    };
    cancelPoint();
    // Neither the recording nor its edit project or cursor file beside it is ever written over.
    if (source.isEmpty() || target.isEmpty() || sameFile(source, target)
        || sameFile(RecordingProjectStore::projectPath(source), target)
        || sameFile(RecordingPointerStore::cursorPath(source), target)) {
        throw VeskError(sameFileSentence());
    }

    const media::Asset asset = media::Asset::probe(source);
    const media::Composition composition =
        edits ? RecordingEditComposition::make(asset, *edits, checkCancelled) : media::Composition::whole(asset);
    const double duration = composition.duration().seconds();

    if (pointer) {
        pointer->track().validate(asset.duration().seconds());
        if (!madeFor(pointer->edits(), edits)) throw VeskError(RecordingPointerTrack::invalidSentence());
    }
    if (zooms) {
        zooms->edits().validate(asset.duration().seconds());
        if (!madeFor(zooms->edits(), edits)) throw VeskError(RecordingZoomTrack::invalidSentence());
    }
    // Written so that a NaN fails.
    if (!(range.start >= 0 && range.end <= duration + rangeEndTolerance && range.end > range.start)) {
        throw VeskError(invalidRangeSentence());
    }
    if (!asset.videoTrack()) throw VeskError(invalidRangeSentence());

    const std::optional<RecordingCanvasComposition> drawing =
        RecordingCanvasComposition::make(composition, canvas, pointer, zooms, checkCancelled);

    const QString extension = format.gif ? QStringLiteral("gif") : QStringLiteral("mp4");
    const TemporaryFile temporary{QFileInfo(target).absoluteDir().filePath(
        temporaryPrefix() + uuidText(QUuid::createUuid()) + QLatin1Char('.') + extension)};
    if (progress) progress(0);
    cancelPoint();
    try {
        if (format.gif) {
            writeGif(composition, temporary.path, range.start, range.end, *format.gif, drawing, format.fileMode, progress,
                     checkCancelled);
        } else {
            writeMovie(composition, temporary.path, range.start, range.end, drawing, format.fileMode, progress, checkCancelled);
        }
    } catch (const PlatformError& failure) {
        // The file being written has a hidden name of its own; the user knows the one they chose.
        if (!writeFailure(failure)) throw;
        throw VeskError(QStringLiteral("Could not write %1: %2.").arg(target, PlatformError::reason(failure.code().value())));
    }
    cancelPoint();
    // One rename either way: it replaces an existing target, or creates a new one.
    Files::rename(temporary.path, target);
    if (progress) progress(1);
}

} // namespace vesk
