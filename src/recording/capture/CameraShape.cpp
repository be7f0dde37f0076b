/*
 * Turns a camera shape into its text and back, both through one table that lists the names in enum
 * order.
 */
#include "recording/capture/CameraShape.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 2> cameraShapeNames{"circle", "rounded"};
}

QString toText(CameraShape value)
{
    return enumText(cameraShapeNames, value);
}

std::optional<CameraShape> cameraShapeFromText(const QString& text)
{
    return enumFromText<CameraShape>(cameraShapeNames, text);
}

} // namespace vesk
