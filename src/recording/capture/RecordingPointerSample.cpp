/*
 * Converts one pointer position to and from a JSON object with four keys; hidden samples keep
 * their coordinates too, so the shape of the object is the same for both kinds.
 */
#include "recording/capture/RecordingPointerSample.h"

namespace vesk {

Json::Ordered RecordingPointerSample::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["time"] = time;
    object["x"] = x;
    object["y"] = y;
    object["visible"] = visible;
    return object;
}

RecordingPointerSample RecordingPointerSample::fromJson(const Json::Ordered& object)
{
    Json::object(object, "sample");
    return {Json::numberAt(object, "time"), Json::numberAt(object, "x"), Json::numberAt(object, "y"),
            Json::booleanAt(object, "visible")};
}

} // namespace vesk
