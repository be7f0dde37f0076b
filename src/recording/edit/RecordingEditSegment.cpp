/*
 * Converts one clip to a JSON object and back, with its id as UUID text. A start after the end is
 * read as it stands, giving a negative length().
 */
#include "recording/edit/RecordingEditSegment.h"

#include "library/UuidText.h"

namespace vesk {

Json::Ordered RecordingEditSegment::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["id"] = Json::text(uuidText(id));
    object["start"] = start;
    object["end"] = end;
    return object;
}

RecordingEditSegment RecordingEditSegment::fromJson(const Json::Ordered& object)
{
    Json::object(object, "segment");
    return {Json::uuidAt(object, "id"), Json::numberAt(object, "start"), Json::numberAt(object, "end")};
}

} // namespace vesk
