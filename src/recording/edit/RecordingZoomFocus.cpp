/*
 * Converts one focus point to and from a JSON object; reading keeps the stored id instead of
 * making a new one, and ranges are left to RecordingZoomTrack::validate().
 */
#include "recording/edit/RecordingZoomFocus.h"

#include "library/UuidText.h"

namespace vesk {

Json::Ordered RecordingZoomFocus::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["id"] = Json::text(uuidText(id));
    object["time"] = time;
    object["x"] = x;
    object["y"] = y;
    return object;
}

RecordingZoomFocus RecordingZoomFocus::fromJson(const Json::Ordered& object)
{
    Json::object(object, "focus");
    return {Json::uuidAt(object, "id"), Json::numberAt(object, "time"), Json::numberAt(object, "x"),
            Json::numberAt(object, "y")};
}

} // namespace vesk
