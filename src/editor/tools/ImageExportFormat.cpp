#include "editor/tools/ImageExportFormat.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 2> names{"png", "jpeg"};
}

QString toText(ImageExportFormat value)
{
    return enumText(names, value);
}

std::optional<ImageExportFormat> imageExportFormatFromText(const QString& text)
{
    return enumFromText<ImageExportFormat>(names, text);
}

} // namespace vesk
