#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The outline of the camera picture in a recording.
enum class CameraShape { circle, rounded };

inline constexpr std::array<CameraShape, 2> cameraShapes{CameraShape::circle, CameraShape::rounded};

QString toText(CameraShape value);
std::optional<CameraShape> cameraShapeFromText(const QString& text);

} // namespace vesk
