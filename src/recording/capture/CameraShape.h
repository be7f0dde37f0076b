#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The outline of the camera picture in a recording.
enum class CameraShape { circle, rounded };

QString toText(CameraShape value);
std::optional<CameraShape> cameraShapeFromText(const QString& text);

} // namespace vesk
