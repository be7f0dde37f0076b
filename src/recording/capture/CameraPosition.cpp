/*
 * Converts corners to text and back through one table.
 */
#include "recording/capture/CameraPosition.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// Listed in the enum's order; these texts also appear in the options' JSON.
constexpr std::array<const char*, 4> names{"topLeft", "topRight", "bottomLeft", "bottomRight"};
}

QString toText(CameraPosition value)
{
    return enumText(names, value);
}

std::optional<CameraPosition> cameraPositionFromText(const QString& text)
{
    return enumFromText<CameraPosition>(names, text);
}

} // namespace vesk
