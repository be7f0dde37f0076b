#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The size of an exported capture relative to the original; saved as the case name.
enum class ImageExportScale { full, half, quarter };

QString toText(ImageExportScale value);
std::optional<ImageExportScale> imageExportScaleFromText(const QString& text);

} // namespace vesk
