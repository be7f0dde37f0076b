/*
 * Turns the overlay options into JSON and back, with the corner and the shape stored as text.
 */
#include "recording/capture/CameraOverlayOptions.h"

#include "library/Json.h"

namespace vesk {

QByteArray CameraOverlayOptions::toJson() const
{
    Json::Ordered object;
    // Assigned in the key order the header promises; moving a line would change the encoded text.
    object["position"] = Json::text(toText(position));
    object["shape"] = Json::text(toText(shape));
    object["size"] = size;
    object["mirrored"] = mirrored;
    return Json::encode(object);
}

CameraOverlayOptions CameraOverlayOptions::fromJson(const QByteArray& bytes)
{
    const Json::Ordered object = Json::parseOrdered(bytes, QStringLiteral("The camera settings"));
    Json::object(object, "camera settings");
    CameraOverlayOptions options;
    // Text that names no corner gives nullopt, reported as a wrong type; `*position` below relies
    // on that call never returning. The shape works likewise.
    const auto position = cameraPositionFromText(Json::stringAt(object, "position"));
    if (!position) Json::throwWrongType("position", "a camera corner");
    const auto shape = cameraShapeFromText(Json::stringAt(object, "shape"));
    if (!shape) Json::throwWrongType("shape", "a camera shape");
    options.position = *position;
    options.shape = *shape;
    options.size = Json::numberAt(object, "size");
    options.mirrored = Json::booleanAt(object, "mirrored");
    return options;
}

} // namespace vesk
