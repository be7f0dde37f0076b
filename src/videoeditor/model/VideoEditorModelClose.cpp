// Saving what is pending before the recording editor closes, and making the model inert once it has.
#include "videoeditor/model/VideoEditorModel.h"

#include "recording/edit/RecordingProjectStore.h"
#include "recording/edit/VideoTimecode.h"

namespace vesk {

bool VideoEditorModel::saveForClose()
{
    if (closed_ || !range_) return true;
    if (!projectReadFailed_
        && (startText_ != VideoTimecode::string(range_->start) || endText_ != VideoTimecode::string(range_->end))
        && !commitFields()) {
        return false;
    }
    if (trimOrigin_) endTrimGesture();
    if (pointerOrigin_) endPointerGesture();
    if (zoomOrigin_) endZoomGesture();
    if (hasPendingZoomTiming() && !commitZoomTiming()) return false;
    if (hasUnsavedEdits_) persistProject();
    return !hasUnsavedEdits_;
}

std::optional<QString> VideoEditorModel::keepForQuit()
{
    if (saveForClose()) return std::nullopt;
    // Times typed but refused are no edit: the fields show the applied times again, and the rest is saved.
    syncFields();
    syncZoomFields();
    if (saveForClose() || !hasUnsavedEdits_) return std::nullopt;
    RecordingEditProject project = currentProject();
    // Stamped with the recording the edits were made on, which may have changed since.
    if (project.edits) {
        project.sourceBytes = sourceBytes_;
        project.sourceModified = sourceModified_;
    }
    return RecordingProjectStore::keepCopy(std::move(project), url_);
}

void VideoEditorModel::close()
{
    // Gestures under way are remembered and saved while saving is still possible.
    if (trimOrigin_) endTrimGesture();
    if (pointerOrigin_) endPointerGesture();
    if (zoomOrigin_) endZoomGesture();
    closed_ = true;
    playbackID_ = QUuid::createUuid();
    canvasID_ = QUuid::createUuid();
    if (const std::shared_ptr<CancellableTask> task = std::exchange(canvasTask_, nullptr)) task->cancel();
    player_->pause();
    publish(playing_, false, &VideoEditorModel::playingChanged);
    if (exportTask_) exportTask_->cancel();
    if (periodicObserver_) player_->removeTimeObserver(*std::exchange(periodicObserver_, std::nullopt));
    if (endObserver_) player_->removeEndObserver(*std::exchange(endObserver_, std::nullopt));
}

} // namespace vesk
