#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The size of an exported capture relative to the original, in picker order; saved as the case name.
enum class ImageExportScale { full, half, quarter };

QString toText(ImageExportScale value);
std::optional<ImageExportScale> imageExportScaleFromText(const QString& text);

// 1.0, 0.5, 0.25.
double scaleFactor(ImageExportScale scale);
// "Full resolution", "50%", "25%".
QString pickerLabel(ImageExportScale scale);

} // namespace vesk
