/*
 * Converts one mouse-down to and from a JSON object with four keys; reading checks presence and
 * kind through the Json accessors and adds no range check of its own.
 */
#include "recording/capture/RecordingPointerClick.h"

namespace vesk {

Json::Ordered RecordingPointerClick::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["time"] = time;
    object["x"] = x;
    object["y"] = y;
    object["button"] = button;
    return object;
}

RecordingPointerClick RecordingPointerClick::fromJson(const Json::Ordered& object)
{
    Json::object(object, "click");
    return {Json::numberAt(object, "time"), Json::numberAt(object, "x"), Json::numberAt(object, "y"),
            Json::integerAt(object, "button")};
}

} // namespace vesk
