// The recording editor's preview: building what the player plays after every change, the playhead following
// playback, and playing the selection.
#include "videoeditor/model/VideoEditorModel.h"

#include "library/CancellationError.h"
#include "library/InBackground.h"
#include "platform/media/Asset.h"
#include "recording/edit/RecordingEditComposition.h"
#include "recording/edit/VideoTimecode.h"
#include "videoeditor/model/VideoFilmstrip.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <chrono>
#include <cmath>

namespace vesk {

namespace {

using namespace std::chrono_literals;

// A burst of changes within this wait builds the preview once.
constexpr auto previewDebounce = 100ms;
// Seconds between two calls of the periodic observer, so position_ follows playback in steps of
// about a tenth of a second.
constexpr double playbackTick = 0.1;
// Playback running this far before the selection is pulled back to its start.
constexpr double selectionSlack = 0.02;

// What the player gets from one build.
struct PreviewItem {
    media::Composition playable;
    std::optional<RecordingCanvasComposition> canvas;
};

// The playhead stays within the selection, never on or after the start of its last frame's end.
double lastPlayhead(const VideoTrimRange& range)
{
    // For a selection of 2 to 5 s at 30 fps this gives 5 - 1/30 = 4.967. When the selection is
    // shorter than a frame the subtraction falls before its start, and the outer max returns the
    // start instead.
    return std::max(range.end - std::min(1 / range.frameRate(), range.duration()), range.start);
}

} // namespace

// Rewrites both time fields from range_, replacing whatever was typed, so range_ has to be
// published before this runs.
void VideoEditorModel::syncFields()
{
    if (!range_) return;
    publish(startText_, VideoTimecode::string(range_->start), &VideoEditorModel::startTextChanged);
    publish(endText_, VideoTimecode::string(range_->end), &VideoEditorModel::endTextChanged);
}

// Returns a copy, so changing it leaves zooms_ alone; edits go through updateSelectedZoom or
// applyZooms. An id that matches no clip in the track gives the same empty result as no selection.
std::optional<RecordingZoomClip> VideoEditorModel::selectedZoom() const
{
    if (!selectedZoomID_) return std::nullopt;
    for (const RecordingZoomClip& clip : zooms_.clips) {
        if (clip.id == *selectedZoomID_) return clip;
    }
    return std::nullopt;
}

std::optional<RecordingPointerPlan> VideoEditorModel::pointerPlan() const
{
    if (!pointerTrack_ || pointerReadFailed_ || !edits_) return std::nullopt;
    return RecordingPointerPlan(*pointerTrack_, pointerOptions_, *edits_, smoothedPointer_);
}

// The track's enabled flag is not looked at here; it travels to the plan with the clips.
std::optional<RecordingZoomPlan> VideoEditorModel::zoomPlan() const
{
    if (!edits_ || zooms_.clips.isEmpty()) return std::nullopt;
    return RecordingZoomPlan(zooms_, *edits_);
}

void VideoEditorModel::updatePlaybackBounds()
{
    // The end time can only be set once the player has an item. A range changed before that is
    // picked up when buildPreview calls this again after installing the new item.
    if (range_ && player_->hasCurrentItem()) player_->setForwardPlaybackEndTime(range_->end);
}

void VideoEditorModel::seek(double time)
{
    // NaN has to be refused before the clamp: every comparison with it is false, so std::max and
    // std::min would pass it through into position_.
    if (exporting_ || !std::isfinite(time) || !range_) return;
    // A new id makes the completion handler of a pending togglePlayback return early; otherwise it
    // would start playing after this seek has paused the player.
    playbackID_ = QUuid::createUuid();
    player_->pause();
    publish(playing_, false, &VideoEditorModel::playingChanged);
    // With a selection of 2 to 5 s at 30 fps, seek(0) lands on 2 and seek(9) on 4.967.
    publish(position_, std::min(std::max(time, range_->start), lastPlayhead(*range_)), &VideoEditorModel::positionChanged);
    player_->seek(position_);
}

// Replaces any running build with a new one. The plans are made here, from the model's current
// state, and handed to buildPreview by value; the slow composing happens there, in the background.
void VideoEditorModel::rebuildPreview()
{
    if (canvasTask_) canvasTask_->cancel();
    const QUuid id = QUuid::createUuid();
    // Set before the plans are made, so that even when making them throws, an older build no
    // longer matches and cannot publish its result over the failure shown here.
    canvasID_ = id;
    std::optional<RecordingPointerPlan> pointer;
    std::optional<RecordingZoomPlan> zooms;
    try {
        pointer = pointerPlan();
        zooms = zoomPlan();
    } catch (const std::exception& error) {
        publish(preparingCanvas_, false, &VideoEditorModel::preparingCanvasChanged);
        publish(canvasPreviewFailed_, true, &VideoEditorModel::canvasPreviewFailedChanged);
        publish(canvasMessage_, std::optional<QString>(describe(error)), &VideoEditorModel::canvasMessageChanged);
        return;
    }
    publish(preparingCanvas_, true, &VideoEditorModel::preparingCanvasChanged);
    publish(canvasPreviewFailed_, false, &VideoEditorModel::canvasPreviewFailedChanged);
    // Stops a pending togglePlayback from starting the item that is about to be replaced.
    playbackID_ = QUuid::createUuid();
    player_->pause();
    publish(playing_, false, &VideoEditorModel::playingChanged);
    canvasTask_ = std::make_shared<CancellableTask>();
    buildPreview(canvasTask_, id, std::move(pointer), std::move(zooms));
}

// Waits out the debounce, checks the source, composes in the background, installs the result in
// the player and then, if the clip list changed, makes the filmstrip. After each co_await the
// model may be gone, closed or on a newer build, so self, the task and canvasID_ are checked again
// before any member is touched.
QCoro::Task<> VideoEditorModel::buildPreview(std::shared_ptr<CancellableTask> task, QUuid id,
                                             std::optional<RecordingPointerPlan> pointer,
                                             std::optional<RecordingZoomPlan> zooms)
{
    // Waiters resume however the build ends.
    struct Ending {
        // Holds its own reference because canvasTask_ may already be reset or point to a newer
        // build when the destructor runs. The destructor runs at the very end, so waiters also sit
        // through the filmstrip step when there is one.
        std::shared_ptr<CancellableTask> task;
        ~Ending() { task->finish(); }
    } ending{task};
    QPointer<VideoEditorModel> self(this);
    // Copies for the background work, which must not read members while the main thread changes
    // them. The copied edits also tell later which clip list this build was made from.
    const QString path = url_;
    const RecordingCanvasOptions canvas = canvas_;
    const std::optional<RecordingEdits> edits = edits_;
    // Work off the main thread stops once this build is cancelled or the model goes away.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    QObject::connect(task.get(), &CancellableTask::cancelRequested, task.get(), [stop] { stop->store(true); });
    const std::shared_ptr<std::atomic<bool>> gone = cancelled_;
    // Called from the background work. It captures only the shared flags and no member, so it
    // still works after the model is destroyed; its exception unwinds the work and is told apart
    // from a real failure below.
    const std::function<void()> check = [stop, gone] {
        if (stop->load() || gone->load()) throw CancellationError();
    };

    // Each rebuild cancels the task before it. With changes at 0, 40 and 80 ms, the first two
    // builds wake at 100 and 140 ms, find themselves cancelled and return; the third wakes at 180
    // ms and composes.
    co_await QCoro::sleepFor(previewDebounce);
    if (!self || task->isCancelled()) co_return;
    try {
        validateSource();
    } catch (const std::exception&) {
        previewFailed(id);
        co_return;
    }
    // Runs off the main thread, so everything it needs is captured by value and the model is not
    // among it.
    auto compose = [path, canvas, edits, pointer = std::move(pointer), zooms = std::move(zooms), check] {
        const media::Asset asset = media::Asset::probe(path);
        media::Composition playable =
            edits ? RecordingEditComposition::make(asset, *edits, check) : media::Composition::whole(asset);
        std::optional<RecordingCanvasComposition> drawn = RecordingCanvasComposition::make(playable, canvas, pointer, zooms, check);
        return PreviewItem{std::move(playable), std::move(drawn)};
    };
    QCoro::Task<PreviewItem> composing = inBackground(std::move(compose));
    std::optional<PreviewItem> built;
    // Keeps two empty results apart: a cancelled build ends silently, because the build that
    // replaced it now owns the preview's state, while a failed one has to be reported.
    bool cancelled = false;
    try {
        built = co_await std::move(composing);
    } catch (const CancellationError&) {
        cancelled = true;
    } catch (const std::exception&) {
        // The failure's own sentence is not shown: the preview says it could not be built.
    }
    if (!self || cancelled || task->isCancelled()) co_return;
    if (!built) {
        previewFailed(id);
        co_return;
    }
    if (closed_ || canvasID_ != id) co_return;

    // Copied before the next line moves the original into the player, because the filmstrip is
    // made from it afterwards.
    const media::Composition playable = built->playable;
    player_->replaceCurrentItem(std::move(built->playable), std::move(built->canvas));
    updatePlaybackBounds();
    observeEnd();
    publish(preparingCanvas_, false, &VideoEditorModel::preparingCanvasChanged);
    // Puts the new item at the current playhead, which may have moved during the build, and clamps
    // it to the current selection.
    seek(position_);

    // The strip shows the joined clips without drawing; only a new clip list needs new frames.
    if (thumbnailEdits_ != edits) {
        const double duration = range_ ? range_->duration() : 0;
        auto strip = [playable, duration, check] { return VideoFilmstrip::frames(playable, duration, thumbnailCount, check); };
        QCoro::Task<std::vector<VideoThumbnail>> framing = inBackground(std::move(strip));
        std::optional<std::vector<VideoThumbnail>> frames;
        bool framesCancelled = false;
        try {
            frames = co_await std::move(framing);
        } catch (const CancellationError&) {
            framesCancelled = true;
        } catch (const std::exception&) {
            // No strip: the sentence below says so.
        }
        if (!self) co_return;
        // The preview is already in place by now, so a cancelled or outdated build only loses its
        // strip.
        if (!framesCancelled && !task->isCancelled() && !closed_ && canvasID_ == id) {
            if (frames) {
                publish(thumbnails_, *frames, &VideoEditorModel::thumbnailsChanged);
                // Recorded only once frames have arrived, so a strip that failed or was cancelled
                // is tried again by the next build.
                thumbnailEdits_ = edits;
            } else {
                publish(message_, QStringLiteral("Timeline previews are unavailable. You can still edit and export."),
                        &VideoEditorModel::messageChanged);
            }
        }
    }
    // Only the current build may clear the task. Clearing a newer one would leave rebuildPreview
    // nothing to cancel and waitForPreview nothing to wait for.
    if (!closed_ && canvasID_ == id) canvasTask_.reset();
}

void VideoEditorModel::previewFailed(const QUuid& id)
{
    // A build that has been replaced must not mark the newer one as failed.
    if (closed_ || canvasID_ != id) return;
    publish(preparingCanvas_, false, &VideoEditorModel::preparingCanvasChanged);
    canvasTask_.reset();
    // Set before the build's coroutine ends and its waiters resume, so afterPreview sees the
    // failure and drops its action.
    publish(canvasPreviewFailed_, true, &VideoEditorModel::canvasPreviewFailedChanged);
    publish(canvasMessage_,
            std::optional<QString>(sourceHasChanged_
                                       ? QStringLiteral("This recording changed while it was open. Close and reopen it before editing again.")
                                       : QStringLiteral("Couldn’t preview this recording. Retry the preview before exporting.")),
            &VideoEditorModel::canvasMessageChanged);
}

QCoro::Task<> VideoEditorModel::waitForPreview()
{
    // The local reference keeps the task alive when canvasTask_ is reset during the wait. Without
    // a running build this returns at once; a build started later is not waited for.
    if (const std::shared_ptr<CancellableTask> task = canvasTask_) {
        QCoro::Task<> ended = task->ended();
        co_await std::move(ended);
    }
}

// Runs the action after the current build, and drops it when the model is gone or closed or the
// preview failed. Because self is checked first, an action may capture the model's this.
QCoro::Task<> VideoEditorModel::afterPreview(std::function<void()> action)
{
    QPointer<VideoEditorModel> self(this);
    QCoro::Task<> building = waitForPreview();
    co_await std::move(building);
    if (!self || closed_ || canvasPreviewFailed_) co_return;
    action();
}

void VideoEditorModel::retryPreview()
{
    if (closed_ || exporting_) return;
    // rebuildPreview resets the failed flag but leaves the message, so it is cleared here.
    publish(canvasMessage_, std::optional<QString>(), &VideoEditorModel::canvasMessageChanged);
    rebuildPreview();
}

void VideoEditorModel::changeCanvas(const RecordingCanvasOptions& options)
{
    if (closed_ || exporting_ || projectReadFailed_) return;
    // Written as negated ranges so that NaN, for which both comparisons are false, is refused too.
    if (!(options.padding >= 0 && options.padding <= 0.18) || !(options.corners >= 0 && options.corners <= 0.12)) return;
    // The same options again retry a save or a preview that failed.
    if (options == canvas_ && !canvasMessage_) return;
    publish(canvas_, options, &VideoEditorModel::canvasChanged);
    persistProject();
    rebuildPreview();
}

void VideoEditorModel::observePlayback()
{
    if (periodicObserver_) return;
    QPointer<VideoEditorModel> self(this);
    periodicObserver_ = player_->addPeriodicTimeObserver(playbackTick, [self](double time) {
        // While a build is running, ticks are ignored so that the old item's time does not
        // overwrite the playhead the new item will be moved to.
        if (!self || self->closed_ || self->preparingCanvas_ || !std::isfinite(time)) return;
        self->publish(self->position_, time, &VideoEditorModel::positionChanged);
        self->publish(self->playing_, self->player_->rate() > 0, &VideoEditorModel::playingChanged);
        // With a selection starting at 5 s, a tick at 4.97 is pulled back to 5 and one at 4.985 is
        // left alone.
        if (self->playing_ && self->range_ && time < self->range_->start - selectionSlack)
            self->player_->seek(self->range_->start);
    });
    observeEnd();
}

void VideoEditorModel::observeEnd()
{
    // The previous observer goes first, since buildPreview calls this for each new item and the
    // observers would otherwise pile up.
    if (endObserver_) player_->removeEndObserver(*endObserver_);
    QPointer<VideoEditorModel> self(this);
    endObserver_ = player_->addEndObserver([self] {
        if (self) self->publish(self->playing_, false, &VideoEditorModel::playingChanged);
    });
}

void VideoEditorModel::togglePlayback()
{
    if (exporting_ || preparingCanvas_ || !range_) return;
    // Typed zoom times are applied first; playing waits for the preview they change.
    if (hasPendingZoomTiming()) {
        // A successful commit leaves no typed time pending, so the repeated call passes this check
        // and goes on to play.
        if (commitZoomTiming()) afterPreview([this] { togglePlayback(); });
        return;
    }
    // playing_ is already true while the seek before playing is under way and the rate is still 0,
    // so a second press in that time calls it off.
    if (player_->rate() > 0 || playing_) {
        playbackID_ = QUuid::createUuid();
        player_->pause();
        publish(playing_, false, &VideoEditorModel::playingChanged);
        return;
    }
    // Saved first because commitFields seeks to the start of the selection. With the playhead at 6
    // in a selection of 2 to 10, position_ becomes 2 and playback still begins at 6.
    const double remembered = position_;
    if (!commitFields()) return;
    // Made after commitFields, whose seek sets a playbackID_ of its own and would make an earlier
    // token stale.
    const QUuid token = QUuid::createUuid();
    playbackID_ = token;
    publish(playing_, true, &VideoEditorModel::playingChanged);
    // A playhead outside the selection or on its last frame starts over: in 2 to 5 s at 30 fps,
    // 4.967 plays from 2.
    const double from = range_->start <= remembered && remembered < lastPlayhead(*range_) ? remembered : range_->start;
    QPointer<VideoEditorModel> self(this);
    player_->seek(from, [self, token](bool finished) {
        // Any later seek, pause or rebuild has changed playbackID_, so an outdated seek neither
        // starts the player nor touches playing_.
        if (!self || self->playbackID_ != token || self->closed_ || self->exporting_) return;
        if (finished) self->player_->play();
        self->publish(self->playing_, finished, &VideoEditorModel::playingChanged);
    });
}

} // namespace vesk
