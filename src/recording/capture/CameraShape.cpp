#include "recording/capture/CameraShape.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 2> names{"circle", "rounded"};
}

QString toText(CameraShape value)
{
    return enumText(names, value);
}

std::optional<CameraShape> cameraShapeFromText(const QString& text)
{
    return enumFromText<CameraShape>(names, text);
}

} // namespace vesk
