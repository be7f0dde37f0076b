// Export of the selected range of an edited recording: the destination, the background encoding, its progress
// and its ending, and the registry of running exports.
#include "videoeditor/model/VideoEditorModel.h"

#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "library/VeskError.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"
#include "recording/edit/RecordingCanvasGeometry.h"
#include "videoeditor/model/RecordingExportJobs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

namespace vesk {

// Settles the typed times, the range and the format before a destination is asked for, then hands
// them to beginExport. Each early return leaves without an export, and the refusals here come
// before exporting_ is raised, so nothing has to be undone.
void VideoEditorModel::chooseExport(const RecordingExport::Format& format)
{
    // Typed zoom times are applied first; the export waits for the preview they change.
    if (hasPendingZoomTiming()) {
        // Calls itself again with the same format once the preview is done. If the typed zoom
        // times are refused, no second call is queued and nothing is exported.
        if (commitZoomTiming()) afterPreview([this, format] { chooseExport(format); });
        return;
    }
    if (!exportable() || !range_) return;
    std::optional<VideoTrimRange> chosen;
    // With unusable cursor data nothing is saved: the typed bounds are exported as they stand.
    if (projectReadFailed_) chosen = typedRange();
    else if (commitFields()) chosen = range_;
    if (!chosen) return;
    // A copy, so that the range checked against the GIF limits is also the one exported, whatever
    // happens to range_ while the panel is open.
    const VideoTrimRange range = *chosen;
    if (format.gif) {
        // Falls back to the recording's own size when the canvas geometry can't be computed, so
        // the GIF check below still runs.
        QSizeF output = dimensions_;
        try {
            output = RecordingCanvasGeometry(dimensions_, canvas_).size();
        } catch (const std::exception&) {
        }
        try {
            format.gif->validate(range.end - range.start, output);
        } catch (const std::exception& error) {
            publish(message_, describe(error), &VideoEditorModel::messageChanged);
            publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
            return;
        }
    }
    // Compared in lower case further down: a typed "Clip.MP4" is kept, while "clip.mov" becomes
    // "clip.mov.mp4".
    const QString suffix = format.gif ? QStringLiteral("gif") : QStringLiteral("mp4");
    FilePanels::SaveRequest request;
    request.title = QStringLiteral("Export selected range");
    request.nameFieldValue = format.gif ? QStringLiteral("Vesk-recording.gif") : QStringLiteral("Vesk-trimmed.mp4");
    request.filterName = format.gif ? QStringLiteral("GIF image") : QStringLiteral("MPEG-4 movie");
    request.allowedSuffixes = {suffix};
    std::optional<QString> target = Platform::filePanels().chooseSaveLocation(request);
    if (!target || target->isEmpty()) return;
    // The file is of the chosen kind whatever name was typed.
    if (QFileInfo(*target).suffix().toLower() != suffix) *target += QLatin1Char('.') + suffix;
    beginExport(*target, range, format);
}

// A failed project read blocks the export unless the cursor data is its sole cause. With
// projectReadFailed_ and pointerReadFailed_ set and the other two flags clear, the result is true,
// and the recording is exported without its cursor. Once validateSource has set sourceHasChanged_,
// that exception no longer applies.
bool VideoEditorModel::exportable() const
{
    const bool onlyCursorUnusable = pointerReadFailed_ && !savedProjectFailed_ && !sourceHasChanged_;
    return !preparingCanvas_ && !canvasPreviewFailed_ && (!projectReadFailed_ || onlyCursorUnusable);
}

void VideoEditorModel::setGifOptions(const RecordingGIFOptions& options)
{
    publish(gifOptions_, options, &VideoEditorModel::gifOptionsChanged);
}

void VideoEditorModel::beginExport(const QString& target, const VideoTrimRange& range, const RecordingExport::Format& format)
{
    // Tested again although chooseExport did so, because the state may have changed while the save
    // panel was open. exporting_ also limits the model to one export at a time.
    if (exporting_ || closed_ || !exportable()) return;
    try {
        validateSource();
    } catch (const std::exception& error) {
        publish(canvasMessage_, std::optional<QString>(describe(error)), &VideoEditorModel::canvasMessageChanged);
        publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        return;
    }
    playbackID_ = QUuid::createUuid();
    player_->pause();
    publish(playing_, false, &VideoEditorModel::playingChanged);
    // Raised before the plans are built, so the catch below must lower it again. While it is set,
    // undo, redo and restoreOriginalTimeline do nothing.
    publish(exporting_, true, &VideoEditorModel::exportingChanged);
    publish(progress_, 0.0, &VideoEditorModel::progressChanged);
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
    publish(message_, QStringLiteral("Exporting selected range…"), &VideoEditorModel::messageChanged);
    const QUuid id = QUuid::createUuid();
    // The work gets copies of the canvas, the edits and the URL, so the encoding thread never
    // reads members that the main thread may change or destroy.
    const RecordingCanvasOptions canvas = canvas_;
    const std::optional<RecordingEdits> edits = edits_;
    exportID_ = id;
    std::optional<RecordingPointerPlan> pointer;
    std::optional<RecordingZoomPlan> zooms;
    try {
        pointer = pointerPlan();
        zooms = zoomPlan();
    } catch (const std::exception& error) {
        // No export owns the id any more.
        exportID_.reset();
        publish(exporting_, false, &VideoEditorModel::exportingChanged);
        publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        publish(message_, describe(error), &VideoEditorModel::messageChanged);
        return;
    }

    const auto job = std::make_shared<CancellableTask>();
    // The encoder stops at its next frame once the job is cancelled.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    // The signal's handler holds the flag and not the job, so the job doesn't keep itself alive.
    // The encoder sees the flag through check, whose CancellationError travels back to the catch
    // in runExport.
    QObject::connect(job.get(), &CancellableTask::cancelRequested, job.get(), [stop] { stop->store(true); });
    const std::function<void()> check = [stop] {
        if (stop->load()) throw CancellationError();
    };
    QPointer<VideoEditorModel> self(this);
    // Called on the encoding thread; the value reaches the model on the main thread, if it is still there.
    const std::function<void(double)> report = [self, id](double value) {
        // Queued on the application and not on the model, which may be destroyed during the
        // encoding. The pointer is tested inside the queued call, on the thread where the model
        // lives, so it can't vanish between test and use.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, id, value] {
                if (self) self->updateExportProgress(value, id);
            },
            Qt::QueuedConnection);
    };
    // The registry's copy and the work share the encoded flag, so what the encoding thread stores
    // there is visible through the registry.
    const RecordingExportJobs::Job entry{job};
    std::function<void()> work = [source = url_, target, range, format, canvas, edits, pointer = std::move(pointer),
                                  zooms = std::move(zooms), report, check, encoded = entry.encoded] {
        // The export reports 1 as soon as the target holds the file; a failed one has ended once it returns.
        const auto ended = qScopeGuard([&encoded] { encoded->store(true); });
        // The flag is stored before the value is passed on, so anyone who receives 1 finds it
        // already set. A value such as 0.99 leaves it alone.
        const auto placed = [&report, &encoded](double value) {
            if (value >= 1) encoded->store(true);
            report(value);
        };
        RecordingExport::exportRange(source, target, range, format, canvas, edits, pointer, zooms, placed, check);
    };
    exportTask_ = job;
    // Registered before runExport starts, since its ending erases this entry. Added afterwards,
    // the entry of an export that ended at once would stay in the registry.
    RecordingExportJobs::shared().jobs[id] = entry;
    runExport(job, id, std::move(work), target, pointerReadFailed_);
}

// Waits for the encoding and turns its outcome into the final message. The parameters are taken by
// value because the coroutine outlives the call that started it, and references would dangle after
// the first suspension.
QCoro::Task<> VideoEditorModel::runExport(std::shared_ptr<CancellableTask> job, QUuid id, std::function<void()> work,
                                          QString target, bool withoutCursor)
{
    // The registry forgets the export however it ends, also once the model is gone.
    struct Ending {
        std::shared_ptr<CancellableTask> job;
        QUuid id;
        ~Ending()
        {
            RecordingExportJobs::shared().jobs.erase(id);
            job->finish();
        }
    } ending{job, id};
    // Taken before the first suspension. After it, no member may be touched until this pointer has
    // been tested.
    QPointer<VideoEditorModel> self(this);
    QCoro::Task<> encoding = inBackground(std::move(work));
    bool saved = false;
    bool cancelled = false;
    QString failure;
    try {
        co_await std::move(encoding);
        saved = true;
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // With the model gone or another id current, the outcome is not shown, but Ending still
    // releases the job on this return.
    if (!self || exportID_ != id) co_return;
    if (saved) {
        const QString name = QFileInfo(target).fileName();
        publish(message_,
                withoutCursor ? QStringLiteral("Saved %1 without the recorded cursor, whose data is unusable.").arg(name)
                              : QStringLiteral("Saved %1.").arg(name),
                &VideoEditorModel::messageChanged);
    } else {
        // An encoder that breaks off with some other error after a cancel request counts as
        // cancelled, not failed. An export that finished despite a late request took the branch
        // above and is reported as saved.
        const bool failed = !cancelled && !job->isCancelled();
        publish(hasError_, failed, &VideoEditorModel::hasErrorChanged);
        publish(message_, failed ? failure : QStringLiteral("Export cancelled."), &VideoEditorModel::messageChanged);
    }
    publish(exporting_, false, &VideoEditorModel::exportingChanged);
    exportTask_.reset();
    exportID_.reset();
}

// Drops reports queued by an earlier export or arriving after the end. The bar never moves back:
// at 0.6, a report of 0.4 leaves 0.6, and one of 1.3 gives 1.0. NaN is refused first, as clamping
// would not remove it.
void VideoEditorModel::updateExportProgress(double value, const QUuid& id)
{
    if (!exportID_ || *exportID_ != id || !std::isfinite(value)) return;
    publish(progress_, std::max(progress_, std::clamp(value, 0.0, 1.0)), &VideoEditorModel::progressChanged);
}

// Only asks for the end. exporting_ stays true until runExport has seen the encoding return, so no
// second export can begin in between.
void VideoEditorModel::cancelExport()
{
    if (!exporting_) return;
    publish(message_, QStringLiteral("Cancelling export…"), &VideoEditorModel::messageChanged);
    if (exportTask_) exportTask_->cancel();
}

} // namespace vesk
