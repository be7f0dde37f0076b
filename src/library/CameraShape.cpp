/*
 * Converts camera shapes to text and back through one name table, and sizes their corners.
 */
#include "library/CameraShape.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 2> cameraShapeNames{"circle", "rounded"};
}

QString toText(CameraShape value)
{
    return enumText(cameraShapeNames, value);
}

double cornerRadius(CameraShape shape, double side)
{
    // A side of 200 gives 100 for the circle and 36 for the rounded square.
    return side * (shape == CameraShape::circle ? 0.5 : 0.18);
}

std::optional<CameraShape> cameraShapeFromText(const QString& text)
{
    return enumFromText<CameraShape>(cameraShapeNames, text);
}

} // namespace vesk
