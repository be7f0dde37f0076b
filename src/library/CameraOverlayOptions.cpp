/*
 * Places the camera square in a frame and converts its settings to and from JSON. Both rectangles
 * come from one calculation: topLeftRect flips the result of rect, so the two cannot drift apart.
 * The text forms are thin wrappers over the JSON object forms.
 */
#include "library/CameraOverlayOptions.h"

#include <algorithm>
#include <cmath>

namespace vesk {

QRectF CameraOverlayOptions::rect(QSizeF frame) const
{
    const double width = frame.width();
    const double height = frame.height();
    if (!std::isfinite(width) || !std::isfinite(height) || width <= 0 || height <= 0) return QRectF(0, 0, 0, 0);
    const double shorter = std::min(width, height);
    // A non-finite size falls back to 0.26 and others are held within 0.15 to 0.45. A 1920x1080
    // frame at 0.26 gives 280.8, rounded to a side of 281.
    const double used = !std::isfinite(size) ? 0.26 : size < 0.15 ? 0.15 : std::min(size, 0.45);
    const double side = std::round(shorter * used);
    // 37.8 for a shorter edge of 1080; the floor of 2 takes over below about 57 pixels.
    const double margin = std::max(shorter * 0.035, 2.0);
    const bool left = position == CameraPosition::topLeft || position == CameraPosition::bottomLeft;
    const bool bottom = position == CameraPosition::bottomLeft || position == CameraPosition::bottomRight;
    const double x = left ? margin : width - margin - side;
    // With y growing upwards, the bottom corners are the ones with the small y.
    const double y = bottom ? margin : height - margin - side;
    return QRectF(x, y, side, side);
}

QRectF CameraOverlayOptions::topLeftRect(QSizeF frame) const
{
    const QRectF square = rect(frame);
    if (square.isEmpty()) return square;
    // Mirrors y around the frame: for 1920x1080 at the bottom, 1080 - 37.8 - 281 = 761.2.
    return QRectF(square.x(), frame.height() - square.y() - square.height(), square.width(), square.height());
}

Json::Ordered CameraOverlayOptions::toJson() const
{
    Json::Ordered object = Json::Ordered::object();
    object["position"] = Json::text(toText(position));
    object["shape"] = Json::text(toText(shape));
    object["size"] = size;
    object["mirrored"] = mirrored;
    return object;
}

CameraOverlayOptions CameraOverlayOptions::fromJson(const Json::Ordered& object)
{
    Json::object(object, "camera");
    CameraOverlayOptions options;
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

QByteArray CameraOverlayOptions::encoded() const
{
    return Json::encode(toJson());
}

CameraOverlayOptions CameraOverlayOptions::decode(const QByteArray& bytes)
{
    return fromJson(Json::parseOrdered(bytes, QStringLiteral("The camera settings")));
}

} // namespace vesk
