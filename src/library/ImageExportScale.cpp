/*
 * Converts an export scale to its saved text, its factor and its picker label, and the saved text
 * back to the scale.
 */
#include "library/ImageExportScale.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// The position is the case's number: "half" at index 1 reads back as the second case.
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

double scaleFactor(ImageExportScale scale)
{
    switch (scale) {
    case ImageExportScale::full: return 1.0;
    case ImageExportScale::half: return 0.5;
    case ImageExportScale::quarter: return 0.25;
    }
    // Reached only by a value outside the three cases, which counts as full size.
    return 1.0;
}

QString pickerLabel(ImageExportScale scale)
{
    switch (scale) {
    case ImageExportScale::full: return QStringLiteral("Full resolution");
    case ImageExportScale::half: return QStringLiteral("50%");
    case ImageExportScale::quarter: return QStringLiteral("25%");
    }
    return {};
}

} // namespace vesk
