/*
 * Converts camera corners to text and back through one shared name table.
 */
#include "library/CameraPosition.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// Same order as the enumerators; position alone ties a name to its value.
constexpr std::array<const char*, 4> cameraPositionNames{"topLeft", "topRight", "bottomLeft", "bottomRight"};
}

QString toText(CameraPosition value)
{
    return enumText(cameraPositionNames, value);
}

std::optional<CameraPosition> cameraPositionFromText(const QString& text)
{
    return enumFromText<CameraPosition>(cameraPositionNames, text);
}

} // namespace vesk
