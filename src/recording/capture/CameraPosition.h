#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The corner of a recording that holds the camera picture.
enum class CameraPosition { topLeft, topRight, bottomLeft, bottomRight };

QString toText(CameraPosition value);
std::optional<CameraPosition> cameraPositionFromText(const QString& text);

} // namespace vesk
