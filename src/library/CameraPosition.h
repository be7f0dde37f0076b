#pragma once

#include <QString>

#include <array>
#include <optional>

namespace vesk {

// The corner of a recording that holds the camera picture.
enum class CameraPosition { topLeft, topRight, bottomLeft, bottomRight };

inline constexpr std::array<CameraPosition, 4> cameraPositions{CameraPosition::topLeft, CameraPosition::topRight,
                                                             CameraPosition::bottomLeft, CameraPosition::bottomRight};

QString toText(CameraPosition value);
std::optional<CameraPosition> cameraPositionFromText(const QString& text);

} // namespace vesk
