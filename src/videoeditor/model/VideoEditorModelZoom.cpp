// Zoom and focus editing of the recording editor: the zoom track, its selection and the typed zoom times.
#include "videoeditor/model/VideoEditorModel.h"

#include "library/VeskError.h"
#include "recording/edit/RecordingZoomSuggestions.h"
#include "recording/edit/VideoTimecode.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// A new zoom starts at most this long before the playhead and ends at most this long after it.
constexpr double zoomLead = 0.35;
// Measured from the playhead and not from the zoom's start, so an unhindered new zoom lasts 0.35 +
// 2.0 = 2.35 s.
constexpr double zoomLength = 2.0;
constexpr double newZoomScale = 2.0;
constexpr double newZoomRamp = 0.35;
// A focus point added this close to an existing one selects that one instead.
constexpr double sameFocusTime = 1e-6;
// Seeking to a zoom stays this far before the end of its piece.
constexpr double zoomSeekMargin = 1e-6;

// Keeps the clips in ascending start order, which the search for a gap in addZoom depends on.
void sortByStart(QList<RecordingZoomClip>& clips)
{
    std::stable_sort(clips.begin(), clips.end(),
                     [](const RecordingZoomClip& a, const RecordingZoomClip& b) { return a.start < b.start; });
}

// Counts over all zooms, because the limit it is compared with applies to the whole track.
int focusPointCount(const RecordingZoomTrack& track)
{
    int count = 0;
    for (const RecordingZoomClip& clip : track.clips) count += int(clip.focus.size());
    return count;
}

std::optional<QUuid> firstFocusID(const std::optional<RecordingZoomClip>& clip)
{
    if (!clip || clip->focus.isEmpty()) return std::nullopt;
    return clip->focus.front().id;
}

} // namespace

std::optional<RecordingZoomFocus> VideoEditorModel::selectedFocus() const
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    if (!zoom || zoom->focus.isEmpty()) return std::nullopt;
    // An id that is missing or belongs to no point of this zoom falls through to the first point,
    // so a selected zoom that has points also has a focus to edit.
    if (selectedFocusID_) {
        for (const RecordingZoomFocus& point : zoom->focus) {
            if (point.id == *selectedFocusID_) return point;
        }
    }
    return zoom->focus.front();
}

bool VideoEditorModel::canAddFocusPoint() const
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    if (!zoom || !edits_) return false;
    // The playhead counts along the edited timeline while zooms are kept in the recording's own
    // time. With 5 to 8 s cut out, a playhead at 6 stands for 9 in the recording.
    const std::optional<double> time = edits_->sourceTime(position_);
    return time && zoom->start <= *time && *time <= zoom->end && focusPointCount(zooms_) < RecordingZoomTrack::maximumFocusPoints;
}

bool VideoEditorModel::hasPendingZoomTiming() const
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    // Compares text, not times, so the same time spelled differently is pending as well;
    // commitZoomTiming then just rewrites it.
    return zoom && (zoomStartText_ != VideoTimecode::string(zoom->start) || zoomEndText_ != VideoTimecode::string(zoom->end));
}

// The path by which zoom edits in this code reach zooms_: checks the track, records undo,
// publishes, saves and rebuilds the preview. False means nothing was applied, which includes a
// track equal to the current one, so callers change the selection or announce success only after
// true.
bool VideoEditorModel::applyZooms(const RecordingZoomTrack& track)
{
    if (closed_ || exporting_ || projectReadFailed_ || !edits_ || track == zooms_) return false;
    try {
        // Runs before any state changes, so a refused track leaves zooms, undo history and preview
        // as they were.
        track.validate(edits_->sourceDuration());
    } catch (const std::exception& error) {
        publish(message_, describe(error), &VideoEditorModel::messageChanged);
        publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        return false;
    }
    // During a gesture, undo and saving wait for endZoomGesture, but the preview is rebuilt for
    // each change.
    if (!zoomOrigin_) remember(state());
    publish(zooms_, track, &VideoEditorModel::zoomsChanged);
    publish(hasError_, false, &VideoEditorModel::hasErrorChanged);
    if (!zoomOrigin_) persistProject();
    rebuildPreview();
    return true;
}

void VideoEditorModel::setZoomsEnabled(bool enabled)
{
    RecordingZoomTrack track = zooms_;
    track.enabled = enabled;
    applyZooms(track);
}

void VideoEditorModel::removeAllZooms()
{
    // An empty, enabled track counts as unchanged and returns here without a message.
    if (!applyZooms(RecordingZoomTrack{true, {}})) return;
    publish(selectedZoomID_, std::optional<QUuid>(), &VideoEditorModel::selectedZoomIDChanged);
    publish(selectedFocusID_, std::optional<QUuid>(), &VideoEditorModel::selectedFocusIDChanged);
    publish(message_, QStringLiteral("All zooms removed. Undo restores them."), &VideoEditorModel::messageChanged);
}

void VideoEditorModel::beginZoomGesture()
{
    // The first call keeps the state from before the drag; repeated calls leave it alone.
    if (!zoomOrigin_) zoomOrigin_ = state();
}

void VideoEditorModel::endZoomGesture()
{
    if (!zoomOrigin_) return;
    const std::optional<EditState> origin = std::exchange(zoomOrigin_, std::nullopt);
    // The steps of the drag become one undo step, skipped when the zooms are back where they
    // began.
    if (origin && origin->zooms != zooms_) remember(origin);
    persistProject();
}

// Runs the change on a copy of the track and submits that, so a change that fails validation never
// shows in zooms_. The result is not passed on to the caller.
void VideoEditorModel::updateSelectedZoom(const std::function<void(RecordingZoomClip&)>& change)
{
    if (!selectedZoomID_) return;
    RecordingZoomTrack track = zooms_;
    for (RecordingZoomClip& clip : track.clips) {
        if (clip.id != *selectedZoomID_) continue;
        change(clip);
        // Any edit turns a suggested zoom into a manual one, which generateZooms then passes over
        // when it looks for an automatic zoom to select.
        clip.automatic = false;
        applyZooms(track);
        return;
    }
}

void VideoEditorModel::changeZoomScale(double scale)
{
    // The scale is not checked here; validation in applyZooms decides whether the track is
    // accepted.
    updateSelectedZoom([scale](RecordingZoomClip& clip) { clip.scale = scale; });
}

void VideoEditorModel::changeZoomRamp(double ramp)
{
    updateSelectedZoom([ramp](RecordingZoomClip& clip) { clip.ramp = ramp; });
}

void VideoEditorModel::changeZoomFocus(double x, double y)
{
    // Without a chosen point this is the zoom's first one, so a drag still has something to move.
    const std::optional<RecordingZoomFocus> focus = selectedFocus();
    if (!std::isfinite(x) || !std::isfinite(y) || !focus) return;
    // Coordinates are fractions from 0 to 1, with 0.5 in the middle; a drag to 1.2 stops at 1.0.
    updateSelectedZoom([id = focus->id, x = std::clamp(x, 0.0, 1.0), y = std::clamp(y, 0.0, 1.0)](RecordingZoomClip& clip) {
        for (RecordingZoomFocus& point : clip.focus) {
            if (point.id != id) continue;
            point.x = x;
            point.y = y;
        }
    });
}

void VideoEditorModel::generateZooms()
{
    // Also refused once closed: nothing would be applied, so nothing may be announced.
    if (closed_ || preparingCanvas_ || exporting_ || projectReadFailed_) return;
    // Typed times go in first so that the suggestions are made from the zooms as the fields show
    // them. Times that cannot be applied end the whole action, with the error left on screen.
    if (hasPendingZoomTiming() && !commitZoomTiming()) return;
    if (!edits_ || !pointerTrack_) return;
    RecordingZoomSuggestions::Result suggested;
    try {
        suggested = RecordingZoomSuggestions::make(*pointerTrack_, *edits_, zooms_, dimensions_);
    } catch (const std::exception& error) {
        publish(message_, describe(error), &VideoEditorModel::messageChanged);
        publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        return;
    }
    // Announced only when the track now is the suggested one.
    if (!applyZooms(suggested.track) && zooms_ != suggested.track) return;

    // Selects the first automatic zoom, or the first zoom of all when there is none; an empty
    // track clears the selection.
    std::optional<QUuid> selected;
    for (const RecordingZoomClip& clip : zooms_.clips) {
        if (clip.automatic) {
            selected = clip.id;
            break;
        }
    }
    if (!selected && !zooms_.clips.isEmpty()) selected = zooms_.clips.front().id;
    publish(selectedZoomID_, selected, &VideoEditorModel::selectedZoomIDChanged);
    // selectedZoom reads selectedZoomID_, so the zoom has to be published before its first focus
    // point and the time fields.
    publish(selectedFocusID_, firstFocusID(selectedZoom()), &VideoEditorModel::selectedFocusIDChanged);
    syncZoomFields();

    QString text = suggested.added == 0
                       ? QStringLiteral("No eligible clicks for automatic zooms. You can add a zoom at the playhead.")
                       : QStringLiteral("Added %1 automatic zooms. Your manual adjustments are preserved.").arg(suggested.added);
    if (suggested.limitReached) text += QStringLiteral(" The project’s zoom limit was reached.");
    publish(message_, text, &VideoEditorModel::messageChanged);
}

// Adds a manual zoom around the playhead, or selects the one already there. The new zoom must fit
// between its neighbours and inside one unbroken run of the recording.
void VideoEditorModel::addZoom()
{
    if (preparingCanvas_ || exporting_ || projectReadFailed_) return;
    if (hasPendingZoomTiming() && !commitZoomTiming()) return;
    if (!edits_) return;
    const std::optional<double> source = edits_->sourceTime(position_);
    if (!source) return;
    const double t = *source;
    std::optional<RecordingEditSegment> run;
    for (const RecordingEditSegment& candidate : edits_->contiguousSourceRuns()) {
        // The end is excluded, so a time on the border of two adjoining runs belongs to the later
        // one.
        if (candidate.start <= t && t < candidate.end) {
            run = candidate;
            break;
        }
    }
    if (!run) return;
    for (const RecordingZoomClip& clip : zooms_.clips) {
        if (clip.start <= t && t < clip.end) {
            // False keeps the playhead where it is instead of jumping to the zoom's start.
            selectZoom(clip.id, false);
            return;
        }
    }

    // The gap around the playhead: after the last zoom that ended, before the next one, within the run.
    double lower = run->start;
    double upper = run->end;
    bool upperFound = false;
    // Relies on the clips being sorted: lower ends up at the last zoom that ended by t, and upper
    // stops at the first that starts after it.
    for (const RecordingZoomClip& clip : zooms_.clips) {
        if (clip.end <= t) lower = clip.end;
        if (!upperFound && clip.start > t) {
            upper = clip.start;
            upperFound = true;
        }
    }
    // Neighbouring zooms may lie outside this run, and without these limits the gap could reach
    // past it.
    lower = std::max(lower, run->start);
    upper = std::min(upper, run->end);
    // With zooms at 1 to 3 and 8 to 10 and t = 7, the gap is 3 to 8: the start is 7 - 0.35 = 6.65,
    // and the end is cut from 9 to 8.
    const double start = std::max(t - zoomLead, lower);
    const double end = std::min(t + zoomLength, upper);
    // Two frames are needed, 0.067 s at 30 fps, unless the whole recording is shorter than that.
    if (end - start < std::min(2 / edits_->frameRate(), edits_->sourceDuration())) {
        publish(message_, QStringLiteral("Move the playhead to a longer gap between zooms."), &VideoEditorModel::messageChanged);
        return;
    }

    // The focus starts on the recorded cursor when it shows there, else in the middle.
    RecordingZoomFocus focus{QUuid::createUuid(), t, 0.5, 0.5};
    if (pointerTrack_) {
        for (const RecordingPointerSection& section : pointerTrack_->sections) {
            if (!(section.start <= t && t < section.end)) continue;
            const std::optional<RecordingPointerSample> sample = RecordingPointerTrack::position(section.samples, t, false);
            if (sample && sample->visible) {
                focus.x = sample->x;
                focus.y = sample->y;
            }
            // Only the section holding t matters. If the cursor is hidden there, the focus stays
            // in the middle.
            break;
        }
    }
    RecordingZoomClip clip{QUuid::createUuid(), start, end, newZoomScale, newZoomRamp, false, {focus}};
    // A new zoom also turns the track on, in case zooms were switched off.
    RecordingZoomTrack track{true, zooms_.clips};
    track.clips.append(clip);
    sortByStart(track.clips);
    // On refusal the earlier selection and its fields stay, since the new zoom is not in the
    // track.
    if (!applyZooms(track)) return;
    publish(selectedZoomID_, std::optional<QUuid>(clip.id), &VideoEditorModel::selectedZoomIDChanged);
    publish(selectedFocusID_, std::optional<QUuid>(focus.id), &VideoEditorModel::selectedFocusIDChanged);
    syncZoomFields();
    publish(message_, QStringLiteral("Zoom added. Drag its focus point to choose what viewers see."), &VideoEditorModel::messageChanged);
}

void VideoEditorModel::selectZoom(const QUuid& id, bool seekToStart)
{
    if (exporting_) return;
    // The fields still belong to the zoom selected before, so they are applied before the
    // selection moves. If that fails the selection stays, and the typed text with it.
    if (hasPendingZoomTiming() && !commitZoomTiming()) return;
    // Looked up after the commit, which may have replaced and reordered the clips.
    const auto clip = std::find_if(zooms_.clips.cbegin(), zooms_.clips.cend(), [&](const RecordingZoomClip& c) { return c.id == id; });
    if (clip == zooms_.clips.cend()) return;
    const RecordingZoomClip chosen = *clip;
    publish(selectedZoomID_, std::optional<QUuid>(id), &VideoEditorModel::selectedZoomIDChanged);
    publish(selectedFocusID_, firstFocusID(chosen), &VideoEditorModel::selectedFocusIDChanged);
    syncZoomFields();
    if (!seekToStart) return;
    std::optional<RecordingZoomPlan> plan;
    try {
        // The plan gives the zoom's place on the edited timeline, which is what seek expects; the
        // clip itself holds recording times.
        plan = zoomPlan();
    } catch (const std::exception&) {
        return;
    }
    if (!plan) return;
    // Uses the first segment that shows this zoom. A segment of 4 to 6 s with a ramp of 0.35 seeks
    // to 4.35; one of 4 to 4.2 is too short for that and seeks just before 4.2. Without a matching
    // segment the zoom is selected and the playhead stays.
    for (const RecordingZoomPlan::Segment& segment : plan->segments()) {
        if (segment.clip.id != id) continue;
        // Where the zoom has fully eased in.
        seek(std::min(segment.start + chosen.ramp, segment.end - zoomSeekMargin));
        return;
    }
}

void VideoEditorModel::selectZoomFocus(const QUuid& id)
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    if (!zoom) return;
    for (const RecordingZoomFocus& point : zoom->focus) {
        if (point.id != id) continue;
        publish(selectedFocusID_, std::optional<QUuid>(id), &VideoEditorModel::selectedFocusIDChanged);
        if (edits_) {
            // Point times belong to the recording. One with no place on the edited timeline is
            // still selected, but the playhead does not move.
            if (const std::optional<double> at = edits_->editedTime(point.time)) seek(*at);
        }
        return;
    }
}

void VideoEditorModel::addZoomFocus()
{
    if (!canAddFocusPoint() || !edits_) return;
    const std::optional<double> source = edits_->sourceTime(position_);
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    if (!source || !zoom) return;
    const double rate = edits_->frameRate();
    // Rounding to a frame can step outside the zoom: for one starting at 1.01 at 30 fps, a
    // playhead there rounds to 1.0 and is clamped back to 1.01.
    const double t = std::clamp(std::round(*source * rate) / rate, zoom->start, zoom->end);
    for (const RecordingZoomFocus& point : zoom->focus) {
        if (std::abs(point.time - t) <= sameFocusTime) {
            publish(selectedFocusID_, std::optional<QUuid>(point.id), &VideoEditorModel::selectedFocusIDChanged);
            return;
        }
    }
    // Placed where the focus already is at that time, so the view does not move.
    const QPointF at = zoom->point(t);
    const RecordingZoomFocus added{QUuid::createUuid(), t, at.x(), at.y()};
    updateSelectedZoom([&added](RecordingZoomClip& clip) {
        clip.focus.append(added);
        // Points stay in time order, so the front one, which firstFocusID picks, is the earliest.
        std::stable_sort(clip.focus.begin(), clip.focus.end(),
                         [](const RecordingZoomFocus& a, const RecordingZoomFocus& b) { return a.time < b.time; });
    });
    publish(selectedFocusID_, std::optional<QUuid>(added.id), &VideoEditorModel::selectedFocusIDChanged);
}

void VideoEditorModel::removeZoomFocus()
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    const std::optional<RecordingZoomFocus> focus = selectedFocus();
    // A zoom always keeps one point.
    if (!zoom || zoom->focus.size() < 2 || !focus) return;
    updateSelectedZoom([id = focus->id](RecordingZoomClip& clip) {
        clip.focus.removeIf([&id](const RecordingZoomFocus& point) { return point.id == id; });
    });
    // The removed point's id is no longer valid, so the selection moves to the first one left.
    publish(selectedFocusID_, firstFocusID(selectedZoom()), &VideoEditorModel::selectedFocusIDChanged);
}

void VideoEditorModel::removeZoom()
{
    if (!selectedZoomID_) return;
    RecordingZoomTrack track = zooms_;
    track.clips.removeIf([id = *selectedZoomID_](const RecordingZoomClip& clip) { return clip.id == id; });
    if (!applyZooms(track)) return;
    publish(selectedZoomID_, std::optional<QUuid>(), &VideoEditorModel::selectedZoomIDChanged);
    publish(selectedFocusID_, std::optional<QUuid>(), &VideoEditorModel::selectedFocusIDChanged);
    publish(message_, QStringLiteral("Zoom removed. Undo restores it."), &VideoEditorModel::messageChanged);
}

// Applies the typed zoom times. True means the fields now match the selected zoom, even when
// nothing had to change; false means the caller must not go on, as the text is still waiting or
// there is no zoom to apply it to.
bool VideoEditorModel::commitZoomTiming()
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    if (exporting_ || projectReadFailed_ || !edits_ || !zoom) return false;
    std::optional<VideoTrimRange> whole;
    try {
        // A range over the whole recording, used to read the typed times and refuse those outside
        // it. Its length is the source's and not the edited one, because zooms are kept in
        // recording time.
        whole.emplace(edits_->sourceDuration(), edits_->frameRate());
    } catch (const std::exception&) {
        return false;
    }
    // A field left as shown keeps its time exactly: a suggested zoom need not start on a frame, and its
    // millisecond text read back would move it and mark it manual.
    const bool startTyped = zoomStartText_ != VideoTimecode::string(zoom->start);
    const bool endTyped = zoomEndText_ != VideoTimecode::string(zoom->end);
    if (!startTyped && !endTyped) return true;
    const bool parsed = whole->setTextRange(zoomStartText_, zoomEndText_);
    if (parsed) {
        if (!startTyped) whole->start = zoom->start;
        if (!endTyped) whole->end = zoom->end;
    }
    // Checked again because an exact time put back above can shorten the distance. The small
    // allowance absorbs rounding: at 30 fps a gap of 0.0333325 still counts as one frame of
    // 0.0333333.
    if (!parsed || whole->end - whole->start < std::min(1 / whole->frameRate(), whole->duration()) - 0.000001) {
        publish(message_, QStringLiteral("Enter zoom times within the original recording, at least one frame apart."),
                &VideoEditorModel::messageChanged);
        publish(hasError_, true, &VideoEditorModel::hasErrorChanged);
        return false;
    }
    // Only the spelling differed, so the fields are rewritten without an undo step or a rebuild.
    if (whole->start == zoom->start && whole->end == zoom->end) {
        syncZoomFields();
        return true;
    }
    RecordingZoomTrack track = zooms_;
    for (RecordingZoomClip& clip : track.clips) {
        if (clip.id == zoom->id) clip = clip.retimed(whole->start, whole->end);
    }
    // A new start can carry the zoom past a neighbour, so the order is restored before the track
    // is checked.
    sortByStart(track.clips);
    if (!applyZooms(track)) return false;
    publish(selectedFocusID_, firstFocusID(selectedZoom()), &VideoEditorModel::selectedFocusIDChanged);
    syncZoomFields();
    return true;
}

void VideoEditorModel::syncZoomFields()
{
    const std::optional<RecordingZoomClip> zoom = selectedZoom();
    // The old text may stay, because without a selected zoom hasPendingZoomTiming ignores it.
    if (!zoom) return;
    publish(zoomStartText_, VideoTimecode::string(zoom->start), &VideoEditorModel::zoomStartTextChanged);
    publish(zoomEndText_, VideoTimecode::string(zoom->end), &VideoEditorModel::zoomEndTextChanged);
}

void VideoEditorModel::setZoomStartText(const QString& text)
{
    // Only stored here. It takes effect in commitZoomTiming, which playing, adding, generating or
    // selecting a zoom calls first.
    publish(zoomStartText_, text, &VideoEditorModel::zoomStartTextChanged);
}

void VideoEditorModel::setZoomEndText(const QString& text)
{
    publish(zoomEndText_, text, &VideoEditorModel::zoomEndTextChanged);
}

} // namespace vesk
