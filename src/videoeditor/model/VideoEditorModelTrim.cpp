// Trim selection and clip editing of the recording editor.
#include "videoeditor/model/VideoEditorModel.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A dragged bound this close to the end of the timeline lands exactly on it.
constexpr double trimEndTolerance = 0.000501;

// The shortest selection: one frame, or the whole timeline when that is shorter.
double minimumSelection(const VideoTrimRange& range)
{
    // At 30 fps a 10 s timeline allows 0.033 s, while a timeline of 0.02 s can only be selected
    // whole.
    return std::min(1 / range.frameRate(), range.duration());
}

} // namespace

// Rounds a dragged time to the nearest frame: 1.234 at 30 fps is frame 37.02, so it becomes 37/30
// = 1.2333.
double VideoEditorModel::snappedDrag(double value, const VideoTrimRange& range) const
{
    if (value <= 0) return 0;
    // Checked before rounding because the end need not fall on a frame. On a 10.01 s timeline at
    // 30 fps, 10.0097 would round to 10.0 and the last part could not be reached.
    if (std::abs(value - range.duration()) <= trimEndTolerance) return range.duration();
    // Rounding up can pass the end: on a 10.02 s timeline 10.019 rounds to 301/30 = 10.033, which
    // is cut back to 10.02.
    return std::min(std::round(value * range.frameRate()) / range.frameRate(), range.duration());
}

void VideoEditorModel::applyRange(const VideoTrimRange& range)
{
    // Published first, because the two calls below read range_.
    publish(range_, std::optional<VideoTrimRange>(range), &VideoEditorModel::rangeChanged);
    syncFields();
    updatePlaybackBounds();
}

void VideoEditorModel::beginTrimGesture()
{
    // Only the first call of a gesture takes the snapshot, so a repeated call does not lose the
    // state that undo should return to.
    if (!trimOrigin_) trimOrigin_ = state();
}

// Moves the start of the selection, at most up to one shortest selection before its end. Between
// beginTrimGesture and endTrimGesture it neither records an undo step nor saves; the end of the
// gesture does both once for the whole drag.
void VideoEditorModel::changeStart(double value)
{
    if (exporting_ || projectReadFailed_ || !range_) return;
    const std::optional<EditState> before = state();
    const VideoTrimRange current = *range_;
    VideoTrimRange next = current;
    // With the end at 5 s and 30 fps, a drag to 6 stops at 4.967. A value that is not finite
    // leaves the range unchanged.
    if (std::isfinite(value)) next.start = std::min(snappedDrag(value, current), current.end - minimumSelection(current));
    if (!trimOrigin_ && next != current) remember(before);
    applyRange(next);
    // Comes after applyRange because seek clamps to range_, which must already be the new one.
    seek(next.start);
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
    if (!trimOrigin_) persistProject();
}

void VideoEditorModel::changeEnd(double value)
{
    if (exporting_ || projectReadFailed_ || !range_) return;
    const std::optional<EditState> before = state();
    const VideoTrimRange current = *range_;
    const double shortest = minimumSelection(current);
    VideoTrimRange next = current;
    // With the start at 2 s and 30 fps, a drag to 1 stops at 2.033.
    if (std::isfinite(value)) next.end = std::max(snappedDrag(value, current), current.start + shortest);
    if (!trimOrigin_ && next != current) remember(before);
    applyRange(next);
    // The playhead shows the selection's last frame.
    seek(std::max(next.end - shortest, current.start));
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
    if (!trimOrigin_) persistProject();
}

void VideoEditorModel::endTrimGesture()
{
    // One undo step for the whole drag, and none when the range is back where it began.
    if (trimOrigin_ && (!range_ || trimOrigin_->range != *range_)) remember(trimOrigin_);
    trimOrigin_.reset();
    persistProject();
}

// Applies the typed start and end. On false the range is unchanged and the caller must stop. On
// success the playhead is at the start of the selection, so a caller that wants to keep it must
// save position_ beforehand.
bool VideoEditorModel::commitFields()
{
    if (exporting_ || projectReadFailed_ || !range_) return false;
    const std::optional<VideoTrimRange> read = typedRange();
    if (!read) return false;
    const VideoTrimRange typed = *read;
    if (typed != *range_) remember(state());
    // Also rewrites the fields in the standard timecode form, even when the times are the same.
    applyRange(typed);
    seek(typed.start);
    persistProject();
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
    publish(message_, trimHintSentence(), &VideoEditorModel::messageChanged);
    return true;
}

std::optional<VideoTrimRange> VideoEditorModel::typedRange()
{
    // Reads range_ without a check, so the caller must have made sure it is set. The copy supplies
    // the timeline that the typed times are read against.
    VideoTrimRange typed = *range_;
    if (!typed.setTextRange(startText_, endText_)) {
        publish(message_, typedBoundsSentence(), &VideoEditorModel::messageChanged);
        publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        return std::nullopt;
    }
    return typed;
}

void VideoEditorModel::reset()
{
    // Nothing to reset before the recording is loaded.
    if (exporting_ || projectReadFailed_ || !range_) return;
    // Widens the selection to the current timeline only; edits_ is untouched, so clips already
    // removed stay removed.
    VideoTrimRange whole = *range_;
    whole.start = 0;
    whole.end = whole.duration();
    if (whole != *range_) remember(state());
    applyRange(whole);
    seek(0);
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
    persistProject();
}

bool VideoEditorModel::canSplit() const
{
    // Tries the real split and discards the result, so the answer follows the same rule as
    // split().
    return !projectReadFailed_ && edits_ && edits_->split(position_);
}

bool VideoEditorModel::canCut() const
{
    return !projectReadFailed_ && range_ && edits_ && edits_->removing(range_->start, range_->end);
}

void VideoEditorModel::split()
{
    if (exporting_ || preparingCanvas_ || projectReadFailed_ || !edits_) return;
    std::optional<RecordingEdits> parts = edits_->split(position_);
    if (!parts) return;
    // Taken only once the split is known to work, so a refused one leaves no empty undo step.
    remember(state());
    // The edited timeline stays as it was: range, playhead and preview too.
    publish(edits_, std::move(parts), &VideoEditorModel::editsChanged);
    publish(selectedSegment_, std::optional<QUuid>(), &VideoEditorModel::selectedSegmentChanged);
    persistProject();
    publish(message_, QStringLiteral("Split at the playhead. Select a clip below to remove it."), &VideoEditorModel::messageChanged);
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
}

void VideoEditorModel::cutSelection()
{
    if (exporting_ || preparingCanvas_ || projectReadFailed_ || !range_ || !edits_) return;
    // Typed times count before the cut, so what is removed is the range the fields show. If they
    // differed from range_, this records an undo step of its own.
    if (!commitFields()) return;
    const std::optional<RecordingEdits> remaining = edits_->removing(range_->start, range_->end);
    if (!remaining) return;
    // The playhead lands where the removed part began. Cutting 5 to 8 from 20 s leaves 17 s and
    // puts it at 5.
    replaceEdits(*remaining, std::min(range_->start, remaining->editedDuration()));
    publish(message_, QStringLiteral("Selection removed. The remaining clips play together."), &VideoEditorModel::messageChanged);
}

void VideoEditorModel::removeSelectedSegment()
{
    if (exporting_ || preparingCanvas_ || projectReadFailed_ || !selectedSegment_ || !edits_) return;
    const std::optional<RecordingEdits> remaining = edits_->removing(*selectedSegment_);
    if (!remaining) return;
    // With the playhead at 18 of 20 s, removing a 5 s clip leaves 15 s and moves it to 15.
    replaceEdits(*remaining, std::min(position_, remaining->editedDuration()));
    publish(message_, QStringLiteral("Clip removed. Undo restores it."), &VideoEditorModel::messageChanged);
}

void VideoEditorModel::selectSegment(const QUuid& id)
{
    if (exporting_ || preparingCanvas_ || !edits_) return;
    const std::optional<double> start = edits_->timelineStart(id);
    if (!start) return;
    publish(selectedSegment_, std::optional<QUuid>(id), &VideoEditorModel::selectedSegmentChanged);
    // Seek clamps to the trim selection, so for a clip that begins outside it the playhead stops
    // at the nearest allowed time.
    seek(*start);
}

// Installs a shorter clip list, selects all of it and rebuilds the preview, as one undo step
// shared by cutSelection and removeSelectedSegment.
void VideoEditorModel::replaceEdits(const RecordingEdits& edits, double position)
{
    std::optional<VideoTrimRange> whole;
    try {
        // Built before anything changes because it can throw; the model then stays as it was.
        whole.emplace(edits.editedDuration(), edits.frameRate());
    } catch (const std::exception&) {
        return;
    }
    remember(state());
    publish(edits_, std::optional<RecordingEdits>(edits), &VideoEditorModel::editsChanged);
    publish(range_, whole, &VideoEditorModel::rangeChanged);
    // Set directly and not through seek, because the player still holds the old timeline.
    // buildPreview seeks to this position once the new one is in place.
    publish(position_, position, &VideoEditorModel::positionChanged);
    publish(selectedSegment_, std::optional<QUuid>(), &VideoEditorModel::selectedSegmentChanged);
    syncFields();
    persistProject();
    // Reads the new edits_ for its plans, so it must follow their publishing.
    rebuildPreview();
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
}

void VideoEditorModel::setStartText(const QString& text)
{
    // Only stores the text; it is read and checked in commitFields.
    publish(startText_, text, &VideoEditorModel::startTextChanged);
}

void VideoEditorModel::setEndText(const QString& text)
{
    publish(endText_, text, &VideoEditorModel::endTextChanged);
}

QString VideoEditorModel::typedBoundsSentence()
{
    return QStringLiteral("Enter a start and end within the recording, at least one frame apart.");
}

QString VideoEditorModel::trimHintSentence()
{
    return QStringLiteral("Drag the handles to choose the part to keep.");
}

} // namespace vesk
