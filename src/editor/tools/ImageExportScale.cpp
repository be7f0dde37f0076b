#include "editor/tools/ImageExportScale.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 3> names{"full", "half", "quarter"};
}

QString toText(ImageExportScale value)
{
    return enumText(names, value);
}

std::optional<ImageExportScale> imageExportScaleFromText(const QString& text)
{
    return enumFromText<ImageExportScale>(names, text);
}

} // namespace vesk
