/*
 * Turns recorded clicks into automatic zooms. make() validates its inputs, then walks each overlap
 * of a kept run and a pointer section, gathering clicks into groups with closesGroup() and
 * joinGroup(). Each finished group goes to ZoomProposal::add(), which drops it or makes it one
 * clip, and finish() sorts and validates the resulting track. Clicks must come in time order, as
 * the grouping compares each one only with the group's first and latest.
 */
#include "recording/edit/RecordingZoomSuggestions.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

namespace suggestion {
constexpr double leadIn = 0.35;
constexpr double tail = 1.15;
constexpr double longestPause = 1.6;
constexpr double longestGroup = 10;
constexpr qsizetype crowdedGroup = 8;
constexpr double nearDistance = 0.045;
constexpr double scale = 2;
constexpr double ramp = 0.35;
} // namespace suggestion

// Measured in fractions of the frame, so the same value covers more pixels along the longer side.
double clickDistance(const RecordingPointerClick& a, const RecordingPointerClick& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A long pause, a long group, or a crowded group and a click elsewhere end a group of clicks.
bool closesGroup(const QList<RecordingPointerClick>& group, const RecordingPointerClick& click)
{
    if (group.isEmpty()) return false;
    return click.time - group.back().time > suggestion::longestPause
        || click.time - group.front().time > suggestion::longestGroup
        || (group.size() >= suggestion::crowdedGroup
            && clickDistance(click, group.back()) >= suggestion::nearDistance);
}

// Clicks on one spot keep only the first and the latest.
void joinGroup(QList<RecordingPointerClick>& group, const RecordingPointerClick& click)
{
    const qsizetype count = group.size();
    // Three clicks on one spot at 1, 2 and 3 s leave those at 1 and 3 s: the group still spans the
    // whole burst, but repeated clicking does not make it crowded.
    if (count >= 2 && clickDistance(group[count - 1], group[count - 2]) < suggestion::nearDistance
        && clickDistance(click, group.back()) < suggestion::nearDistance) {
        group.back() = click;
    } else {
        group.append(click);
    }
}

// Holds the clips of the track being built: the user's from the start, then the accepted
// proposals. focusPoints_ follows their total number of focus points, so the limit can be tested
// before a clip goes in.
class ZoomProposal {
public:
    // A proposal must last at least two frames, about 0.067 s at 30 frames per second.
    ZoomProposal(const RecordingEdits& edits, const RecordingZoomTrack& existing)
        : shortest_(2 / edits.frameRate())
    {
        for (const auto& clip : existing.clips) {
            // Leaving out old automatic zooms is what makes a new run replace them; they also free
            // their share of the limits.
            if (clip.automatic) continue;
            clips_.append(clip);
            focusPoints_ += clip.focus.size();
        }
    }

    void add(const QList<RecordingPointerClick>& group, double lo, double hi)
    {
        const RecordingPointerClick& first = group.front();
        RecordingZoomClip clip;
        // A zoom starts shortly before the first click and stays past the last, but is cut at lo
        // and hi so that it remains within one kept run and one section.
        clip.start = std::max(lo, first.time - suggestion::leadIn);
        clip.end = std::min(hi, group.back().time + suggestion::tail);
        clip.scale = suggestion::scale;
        clip.ramp = suggestion::ramp;
        clip.automatic = true;
        if (!(clip.end - clip.start >= shortest_)) return;
        // The user's zooms always win.
        for (const auto& other : clips_) {
            // Touching ends do not count as an overlap, matching what track validation accepts.
            if (!other.automatic && other.start < clip.end && clip.start < other.end) return;
        }

        for (qsizetype index = 0; index < group.size(); ++index) {
            const RecordingPointerClick& click = group[index];
            // Clicks near the last kept point add nothing to the path and are skipped. The group's
            // last click is kept even when near, because the handover below relies on the final
            // focus being the latest click.
            const bool candidate = index == group.size() - 1 || clip.focus.isEmpty()
                || std::hypot(click.x - clip.focus.back().x, click.y - clip.focus.back().y) >= suggestion::nearDistance;
            if (!candidate || (!clip.focus.isEmpty() && click.time == clip.focus.back().time)) continue;
            clip.focus.append({QUuid::createUuid(), click.time, click.x, click.y});
        }

        // Tested before any earlier clip is shortened, so a dropped proposal leaves the track as
        // it was. The user's zooms count towards both limits.
        if (clips_.size() >= RecordingZoomTrack::maximumClips
            || focusPoints_ + clip.focus.size() > RecordingZoomTrack::maximumFocusPoints) {
            limitReached_ = true;
            return;
        }

        // An earlier suggestion still running hands over halfway between its last focus and this first click.
        for (auto earlier = clips_.rbegin(); earlier != clips_.rend(); ++earlier) {
            if (!earlier->automatic || !(earlier->start <= clip.start && clip.start < earlier->end)) continue;
            if (!earlier->focus.isEmpty()) {
                // If the earlier zoom's last focus is at 5 s and its end at 6.15 s, a click at 6 s
                // would start at 5.65 s; both now meet at 5.5 s. The meeting point lies between
                // the two clicks, so neither clip loses a focus point.
                const double middle = (first.time + earlier->focus.back().time) / 2;
                earlier->end = middle;
                clip.start = middle;
            }
            break;
        }

        focusPoints_ += clip.focus.size();
        clips_.append(std::move(clip));
        ++added_;
    }

    RecordingZoomSuggestions::Result finish(double duration)
    {
        // Accepted proposals were appended after the user's zooms, while validation needs all
        // clips in time order.
        std::stable_sort(clips_.begin(), clips_.end(),
                         [](const RecordingZoomClip& a, const RecordingZoomClip& b) { return a.start < b.start; });
        RecordingZoomTrack track{true, clips_};
        track.validate(duration);
        return {std::move(track), added_, limitReached_};
    }

private:
    double shortest_;
    QList<RecordingZoomClip> clips_;
    qsizetype focusPoints_ = 0;
    int added_ = 0;
    bool limitReached_ = false;
};

} // namespace

RecordingZoomSuggestions::Result RecordingZoomSuggestions::make(const RecordingPointerTrack& pointer,
                                                                const RecordingEdits& edits,
                                                                const RecordingZoomTrack& existing, QSizeF dimensions)
{
    pointer.validate(edits.sourceDuration());
    edits.validate();
    existing.validate(edits.sourceDuration());
    const double width = dimensions.width();
    const double height = dimensions.height();
    // Written as a negated test so that not-a-number sizes are refused too.
    if (!(std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0)) {
        throw VeskError(RecordingZoomTrack::invalidSentence());
    }

    ZoomProposal proposal(edits, existing);
    for (const auto& run : edits.contiguousSourceRuns()) {
        for (const auto& section : pointer.sections) {
            // Grouping starts afresh in each overlap, so no zoom reaches across a cut or from one
            // section into another.
            const double lo = std::max(run.start, section.start);
            const double hi = std::min(run.end, section.end);
            if (!(lo < hi)) continue;

            // Clicks on the webcam picture while it is shown are not clicks on the recording. The whole camera
            // square counts, whatever its shape; like the square, the click is measured from the bottom-left.
            const bool webcam = section.camera && section.cameraStart && section.cameraEnd;
            const QRectF box = webcam ? section.camera->rect(dimensions) : QRectF();
            const auto onWebcam = [&](const RecordingPointerClick& click) {
                if (!webcam || click.time < *section.cameraStart || click.time >= *section.cameraEnd) return false;
                const double x = width * click.x;
                // Click heights are measured from the top: 0.9 in a frame 1,000 pixels high lies
                // 100 pixels above the bottom.
                const double y = height * (1 - click.y);
                return x >= box.x() && x < box.x() + box.width() && y >= box.y() && y < box.y() + box.height();
            };

            QList<RecordingPointerClick> group;
            for (const auto& click : section.clicks) {
                if (click.time < lo || click.time >= hi) continue;
                // Focus times within a clip must strictly increase, so a second click at the same
                // instant is ignored.
                if (!group.isEmpty() && click.time == group.back().time) continue;
                // Skipped before the grouping test, so a webcam click neither ends a group nor
                // prolongs it.
                if (onWebcam(click)) continue;
                if (closesGroup(group, click)) {
                    proposal.add(group, lo, hi);
                    group.clear();
                }
                joinGroup(group, click);
            }
            // The last group has no later click to close it and is handed over here.
            if (!group.isEmpty()) proposal.add(group, lo, hi);
        }
    }
    return proposal.finish(edits.sourceDuration());
}

} // namespace vesk
