/*
 * Works out where a zoom looks at a source time, and gives a zoom new bounds without losing the
 * view at its start. point() walks the focus list in time order and blends two neighbours with
 * ease(); retimed() asks point() what to hold at the new start. The JSON pair passes values
 * through as they are, so limits are left to RecordingZoomTrack::validate().
 */
#include "recording/edit/RecordingZoomClip.h"

#include "library/UuidText.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double focusGlide = 0.45;

} // namespace

double RecordingZoomClip::ease(double u)
{
    return u * u * u * (u * (6 * u - 15) + 10);
}

QPointF RecordingZoomClip::point(double time) const
{
    if (focus.isEmpty()) return {0.5, 0.5};
    if (time <= focus.front().time) return {focus.front().x, focus.front().y};
    for (qsizetype index = 1; index < focus.size(); ++index) {
        const RecordingZoomFocus& to = focus[index];
        if (!(time <= to.time)) continue;
        const RecordingZoomFocus& from = focus[index - 1];
        // With points at 1 s and 3 s the view rests until 2.55 s, is halfway at 2.775 s and
        // arrives at 3 s. Points closer together than the glide length start gliding at the
        // earlier one.
        const double begin = std::max(from.time, to.time - focusGlide);
        double span = to.time - begin;
        if (!(span >= 0.000001)) span = 0.000001;
        double u = std::clamp((time - begin) / span, 0.0, 1.0);
        if (std::isnan(u)) u = 0;
        const double s = ease(u);
        return {from.x + (to.x - from.x) * s, from.y + (to.y - from.y) * s};
    }
    return {focus.back().x, focus.back().y};
}

RecordingZoomClip RecordingZoomClip::retimed(double newStart, double newEnd) const
{
    // Read before the filter below, which may remove the very points this position comes from.
    const QPointF shown = point(newStart);
    RecordingZoomClip result = *this;
    result.start = newStart;
    result.end = newEnd;
    result.automatic = false;
    result.focus.removeIf([&](const RecordingZoomFocus& f) { return !(f.time >= newStart && f.time <= newEnd); });
    // Leaves at least one point, with the new one first in time order, as track validation
    // requires.
    if (result.focus.isEmpty() || result.focus.front().time != newStart) {
        result.focus.prepend({QUuid::createUuid(), newStart, shown.x(), shown.y()});
    }
    return result;
}

Json::Ordered RecordingZoomClip::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["id"] = Json::text(uuidText(id));
    object["start"] = start;
    object["end"] = end;
    object["scale"] = scale;
    object["ramp"] = ramp;
    object["automatic"] = automatic;
    Json::Ordered list = Json::Ordered::array();
    for (const auto& point : focus) list.push_back(point.toJson());
    object["focus"] = std::move(list);
    return object;
}

RecordingZoomClip RecordingZoomClip::fromJson(const Json::Ordered& object)
{
    Json::object(object, "zoom");
    RecordingZoomClip clip;
    clip.id = Json::uuidAt(object, "id");
    clip.start = Json::numberAt(object, "start");
    clip.end = Json::numberAt(object, "end");
    clip.scale = Json::numberAt(object, "scale");
    clip.ramp = Json::numberAt(object, "ramp");
    clip.automatic = Json::booleanAt(object, "automatic");
    for (const auto& point : Json::arrayAt(object, "focus")) clip.focus.append(RecordingZoomFocus::fromJson(point));
    return clip;
}

} // namespace vesk
