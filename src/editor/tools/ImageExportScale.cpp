#include "editor/tools/ImageExportScale.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 3> imageExportScaleNames{"full", "half", "quarter"};
}

QString toText(ImageExportScale value)
{
    return enumText(imageExportScaleNames, value);
}

std::optional<ImageExportScale> imageExportScaleFromText(const QString& text)
{
    return enumFromText<ImageExportScale>(imageExportScaleNames, text);
}

} // namespace vesk
