#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The outline of the camera picture in a recording.
enum class CameraShape { circle, rounded };

inline constexpr std::array<CameraShape, 2> cameraShapes{CameraShape::circle, CameraShape::rounded};

QString toText(CameraShape value);
// Corner radius of the shape drawn in a square of this side: a full circle, or a square with rounded corners.
double cornerRadius(CameraShape shape, double side);
std::optional<CameraShape> cameraShapeFromText(const QString& text);

} // namespace vesk
