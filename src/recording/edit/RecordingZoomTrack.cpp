/*
 * Holds the rules a zoom track must meet and its JSON form. validate() checks the totals and clip
 * ids first, then walks the clips in list order, carrying the previous end and previous focus time
 * along to prove order. fromJson() does not call it, so a track just read may still break the
 * rules.
 */
#include "recording/edit/RecordingZoomTrack.h"

#include "library/VeskError.h"

#include <QSet>

#include <cmath>
#include <limits>

namespace vesk {

void RecordingZoomTrack::validate(double duration) const
{
    const auto require = [](bool condition) {
        if (!condition) throw VeskError(invalidSentence());
    };
    const auto unit = [](double value) { return std::isfinite(value) && value >= 0 && value <= 1; };

    require(std::isfinite(duration) && duration > 0);
    require(clips.size() <= maximumClips);
    qsizetype points = 0;
    for (const auto& clip : clips) points += clip.focus.size();
    require(points <= maximumFocusPoints);
    QSet<QUuid> clipIds;
    for (const auto& clip : clips) clipIds.insert(clip.id);
    // The set drops duplicates, so a smaller size means two clips share an id.
    require(clipIds.size() == clips.size());

    QSet<QUuid> focusIds;
    double previousEnd = 0;
    for (const auto& clip : clips) {
        // As previousEnd begins at 0, this also refuses negative starts. A clip may begin exactly
        // where the last one ended, and its end may pass the duration by a millionth of a second
        // to absorb rounding.
        require(std::isfinite(clip.start) && clip.start < clip.end && previousEnd <= clip.start
                && std::isfinite(clip.end) && clip.end <= duration + 0.000001);
        require(clip.scale >= 1.25 && clip.scale <= 4 && clip.ramp >= 0.1 && clip.ramp <= 1);
        require(!clip.focus.isEmpty());
        // Lets the first point pass the strict comparison; after it, two points at the same time
        // are refused.
        double previousTime = -std::numeric_limits<double>::infinity();
        for (const auto& point : clip.focus) {
            require(std::isfinite(point.time) && previousTime < point.time && point.time <= clip.end
                    && point.time >= clip.start);
            require(unit(point.x) && unit(point.y));
            // Focus ids are gathered outside the clip loop, so they must be unique across the
            // whole track, not just within one clip.
            require(!focusIds.contains(point.id));
            focusIds.insert(point.id);
            previousTime = point.time;
        }
        previousEnd = clip.end;
    }
}

Json::Ordered RecordingZoomTrack::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["enabled"] = enabled;
    Json::Ordered list = Json::Ordered::array();
    for (const auto& clip : clips) list.push_back(clip.toJson());
    object["clips"] = std::move(list);
    return object;
}

RecordingZoomTrack RecordingZoomTrack::fromJson(const Json::Ordered& object)
{
    Json::object(object, "zooms");
    RecordingZoomTrack track;
    track.enabled = Json::booleanAt(object, "enabled");
    for (const auto& clip : Json::arrayAt(object, "clips")) track.clips.append(RecordingZoomClip::fromJson(clip));
    return track;
}

QString RecordingZoomTrack::invalidSentence()
{
    return QStringLiteral("Choose non-overlapping zooms within the original recording, with valid focus points "
                          "and zoom amounts.");
}

} // namespace vesk
