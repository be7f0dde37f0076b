// Edit history of the recording editor and the saving of its edit project after every change.
#include "videoeditor/model/VideoEditorModel.h"

#include "library/Files.h"
#include "library/VeskError.h"
#include "recording/capture/RecordingPointerStore.h"
#include "recording/edit/RecordingProjectStore.h"

namespace vesk {

// The snapshot that undo and redo exchange, or nothing until both edits and range exist. canvas_
// is not part of it, so undo leaves the canvas options as they are.
std::optional<VideoEditorModel::EditState> VideoEditorModel::state() const
{
    if (!edits_ || !range_) return std::nullopt;
    return EditState{*edits_, *range_, position_, selectedSegment_, pointerOptions_, zooms_, selectedZoomID_, selectedFocusID_};
}

// Expects the state from before a change, since undo restores the last entry as it stands. With A
// and B to undo and C to redo, remembering D leaves A, B, D and nothing to redo. At the limit the
// oldest entry is dropped; an empty state changes nothing.
void VideoEditorModel::remember(std::optional<EditState> state)
{
    if (!state) return;
    if (undoEdits_.size() >= historyLimit) undoEdits_.removeFirst();
    undoEdits_.append(std::move(*state));
    redoEdits_.clear();
    publishHistory();
}

void VideoEditorModel::publishHistory()
{
    publish(canUndo_, !undoEdits_.isEmpty(), &VideoEditorModel::canUndoChanged);
    publish(canRedo_, !redoEdits_.isEmpty(), &VideoEditorModel::canRedoChanged);
}

void VideoEditorModel::undoEdit()
{
    stepHistory(undoEdits_, redoEdits_);
}

void VideoEditorModel::redoEdit()
{
    stepHistory(redoEdits_, undoEdits_);
}

// Serves both directions by swapping the lists. With A and B in the undo list and C on screen,
// undo shows B, keeps A and puts C in the redo list; redo then brings C back and returns B to the
// undo list.
void VideoEditorModel::stepHistory(QList<EditState>& from, QList<EditState>& to)
{
    if (exporting_ || preparingCanvas_ || from.isEmpty()) return;
    EditState step = from.takeLast();
    const std::optional<EditState> current = state();
    // The step has already left its list, so the flags are published even though nothing is
    // restored.
    if (!current) {
        publishHistory();
        return;
    }
    // No cap here: remember() empties the redo stack, so both together never exceed the limit.
    to.append(*current);
    restore(step);
}

// Puts back all members of the snapshot first, then refreshes what depends on them: the text
// fields, the saved project and the preview. The gesture origins belong to the replaced state and
// are dropped, so closing finds no gesture left to finish.
void VideoEditorModel::restore(const EditState& state)
{
    publish(edits_, std::optional<RecordingEdits>(state.edits), &VideoEditorModel::editsChanged);
    publish(range_, std::optional<VideoTrimRange>(state.range), &VideoEditorModel::rangeChanged);
    publish(position_, state.position, &VideoEditorModel::positionChanged);
    publish(selectedSegment_, state.selection, &VideoEditorModel::selectedSegmentChanged);
    publish(pointerOptions_, state.pointer, &VideoEditorModel::pointerOptionsChanged);
    pointerOrigin_.reset();
    publish(zooms_, state.zooms, &VideoEditorModel::zoomsChanged);
    publish(selectedZoomID_, state.zoomID, &VideoEditorModel::selectedZoomIDChanged);
    publish(selectedFocusID_, state.focusID, &VideoEditorModel::selectedFocusIDChanged);
    zoomOrigin_.reset();
    syncZoomFields();
    trimOrigin_.reset();
    publishHistory();
    syncFields();
    // Must follow the assignments above, because the project is built from the members and not
    // from the snapshot.
    persistProject();
    rebuildPreview();
    // A failed save stays visible, as it is reported in canvasMessage_, which these two lines
    // don't touch.
    publish(message_, QStringLiteral("Recording edit restored."), &VideoEditorModel::messageChanged);
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
}

// Writes the project only if both the recording and the project on disk are still those the model
// knows. hasUnsavedEdits_ is raised before the attempt and lowered after success, so a failure
// leaves it set, and saveForClose then returns false.
void VideoEditorModel::persistProject()
{
    if (closed_ || projectReadFailed_ || !edits_ || !range_) return;
    publish(hasUnsavedEdits_, true, &VideoEditorModel::hasUnsavedEditsChanged);
    try {
        const std::optional<QByteArray> current = RecordingProjectStore::rawData(url_);
        // Throws before anything is written, so edits never land beside a recording they weren't
        // made on. It also sets projectReadFailed_, which makes later calls return at the top.
        validateSource();
        // Someone else wrote, created or removed the project since we last read or wrote it.
        if (current != savedData_) throw VeskError(changedElsewhereSentence());
        // What was written, not read back: a write by another program just after ours must not pass for ours.
        savedData_ = RecordingProjectStore::save(currentProject(), url_);
    } catch (const std::exception& error) {
        publish(canvasMessage_, std::optional<QString>(QStringLiteral("Couldn’t save the recording edits. ") + describe(error)),
                &VideoEditorModel::canvasMessageChanged);
        return;
    }
    publish(canvasMessage_, std::optional<QString>(), &VideoEditorModel::canvasMessageChanged);
    publish(hasUnsavedEdits_, false, &VideoEditorModel::hasUnsavedEditsChanged);
}

// Needs range_ to be set, as it is read here without a test; persistProject checks it beforehand.
RecordingEditProject VideoEditorModel::currentProject() const
{
    RecordingEditProject project;
    project.options = canvas_;
    project.edits = edits_;
    project.selection = RecordingEditSelection{range_->start, range_->end};
    // Without a loaded track the pointer options are left out of the project.
    if (pointerTrack_) project.pointer = pointerOptions_;
    // An enabled track without zooms is what a missing track reads as.
    if (!zooms_.enabled || !zooms_.clips.isEmpty()) project.zooms = zooms_;
    return project;
}

// Compares the files on disk with the identities held by the model: the cursor data first, if it
// has one, then the recording. A mismatch sets flags that outlast the exception and block further
// saves and exports.
void VideoEditorModel::validateSource()
{
    if (pointerIdentity_) {
        bool unchanged = false;
        try {
            // If the identity can't be read, unchanged stays false, so a missing cursor file
            // counts as a changed one.
            unchanged = RecordingProjectStore::identity(RecordingPointerStore::cursorPath(url_)) == *pointerIdentity_;
        } catch (const std::exception&) {
        }
        if (!unchanged) {
            publish(projectReadFailed_, true, &VideoEditorModel::projectReadFailedChanged);
            publish(sourceHasChanged_, true, &VideoEditorModel::sourceHasChangedChanged);
            pointerReadFailed_ = true;
            throw VeskError(RecordingPointerTrack::invalidSentence());
        }
    }
    const FileIdentity identity = RecordingProjectStore::identity(url_);
    // An identity that was never recorded counts as changed too. A failure to read the present one
    // reaches the caller as its own error, without setting the flags.
    if (!sourceBytes_ || *sourceBytes_ != identity.bytes || !sourceModified_ || *sourceModified_ != identity.modified) {
        publish(projectReadFailed_, true, &VideoEditorModel::projectReadFailedChanged);
        publish(sourceHasChanged_, true, &VideoEditorModel::sourceHasChangedChanged);
        throw VeskError(sourceChangedSentence());
    }
}

// Replaces all cuts by one segment over the whole source: a recording of 12 seconds gets a single
// segment starting at 0 and covering all 12. It is also the way out of an unusable saved project,
// but not of a changed recording or unusable cursor data.
void VideoEditorModel::restoreOriginalTimeline()
{
    if (exporting_ || sourceHasChanged_ || pointerReadFailed_ || !edits_) return;
    std::optional<VideoTrimRange> whole;
    try {
        whole.emplace(edits_->sourceDuration(), edits_->frameRate());
    } catch (const std::exception&) {
        return;
    }
    const RecordingEdits original(edits_->sourceDuration(), whole->frameRate(),
                                  {RecordingEditSegment{QUuid::createUuid(), 0, edits_->sourceDuration()}});
    // Any failure in this block returns with projectReadFailed_ still set, so persistProject keeps
    // refusing to overwrite the project.
    if (projectReadFailed_) {
        // The unusable project is kept beside the new one before anything replaces it.
        try {
            std::optional<QByteArray> bytes;
            try {
                bytes = RecordingProjectStore::rawData(url_);
            } catch (const std::exception&) {
                // What cannot even be read (too large, not a regular file) is moved aside whole, so that a new
                // project can take its place.
                RecordingProjectStore::setAside(url_);
            }
            // Empty when there is no project to copy, or when it has just been moved aside.
            if (bytes) {
                const QString project = RecordingProjectStore::projectPath(url_);
                Files::copyRegularFile(project, RecordingProjectStore::recoveryPath(url_));
            }
            // Makes the unusable content the expected one, so the comparison in persistProject
            // passes and the new project may replace it. After a move aside, the expected state is
            // that no project exists.
            savedData_ = bytes;
            // Taken anew so that validateSource measures later changes from this moment.
            const FileIdentity identity = RecordingProjectStore::identity(url_);
            sourceBytes_ = identity.bytes;
            sourceModified_ = identity.modified;
        } catch (const std::exception& error) {
            publish(canvasMessage_,
                    std::optional<QString>(QStringLiteral("Couldn’t preserve the saved project. It has not been replaced. ")
                                           + describe(error)),
                    &VideoEditorModel::canvasMessageChanged);
            return;
        }
        savedProjectFailed_ = false;
        // Has to be lowered before the edits are replaced, since persistProject saves nothing
        // while it is set.
        publish(projectReadFailed_, false, &VideoEditorModel::projectReadFailedChanged);
        publish(canvasMessage_, std::optional<QString>(), &VideoEditorModel::canvasMessageChanged);
    }
    replaceEdits(original, 0);
    publish(message_, QStringLiteral("Original timeline restored."), &VideoEditorModel::messageChanged);
}

QString VideoEditorModel::changedElsewhereSentence()
{
    return QStringLiteral("The recording or its saved project changed elsewhere. Reopen it before saving more edits.");
}

QString VideoEditorModel::sourceChangedSentence()
{
    return QStringLiteral("This recording changed while it was open. Reopen it before applying these edits.");
}

} // namespace vesk
