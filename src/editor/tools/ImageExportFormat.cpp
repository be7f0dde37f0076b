#include "editor/tools/ImageExportFormat.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
constexpr std::array<const char*, 2> imageExportFormatNames{"png", "jpeg"};
}

QString toText(ImageExportFormat value)
{
    return enumText(imageExportFormatNames, value);
}

std::optional<ImageExportFormat> imageExportFormatFromText(const QString& text)
{
    return enumFromText<ImageExportFormat>(imageExportFormatNames, text);
}

} // namespace vesk
