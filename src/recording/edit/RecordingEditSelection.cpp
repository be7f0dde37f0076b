/*
 * Checks a saved start and end against the current edited timeline and snaps them to whole frames;
 * the JSON pair does no bounds check of its own, so bounds that no longer fit come to light in
 * range().
 */
#include "recording/edit/RecordingEditSelection.h"

#include "library/VeskError.h"
#include "recording/edit/RecordingEdits.h"

#include <algorithm>
#include <cmath>

namespace vesk {

VideoTrimRange RecordingEditSelection::range(const RecordingEdits& edits) const
{
    const double timeline = edits.editedDuration();
    VideoTrimRange result(timeline, edits.frameRate());
    const double duration = result.duration();
    const double rate = result.frameRate();
    const double frame = std::min(1 / rate, duration);
    // The finite tests are needed because a NaN would make each comparison false and pass.
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0 || end > timeline + 1e-6
        || end - start < frame - 1e-6) {
        throw VeskError(invalidSentence());
    }
    // The editor's trimming rule: whole frames, with an end within half a millisecond of the timeline's end
    // kept at the end itself.
    const auto snap = [&](double time) {
        if (time <= 0) return 0.0;
        if (std::fabs(time - duration) <= 0.000501) return duration;
        return std::clamp(std::round(time * rate) / rate, 0.0, duration);
    };
    // The start is held back so that a frame still fits. With a duration of 4.96 s at 10 fps, a
    // start of 4.86 snaps to 4.9, which would leave 0.06 s, so it returns to 4.86.
    result.start = std::min(snap(start), duration - frame);
    result.end = std::max(result.start + frame, snap(end));
    return result;
}

Json::Ordered RecordingEditSelection::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["start"] = start;
    object["end"] = end;
    return object;
}

RecordingEditSelection RecordingEditSelection::fromJson(const Json::Ordered& object)
{
    Json::object(object, "selection");
    return {Json::numberAt(object, "start"), Json::numberAt(object, "end")};
}

QString RecordingEditSelection::invalidSentence()
{
    return QStringLiteral("The saved recording selection is invalid.");
}

} // namespace vesk
