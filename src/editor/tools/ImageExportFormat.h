#pragma once

#include <QString>

#include <optional>

namespace vesk {

// The file type of an exported capture; saved as "png" or "jpeg".
enum class ImageExportFormat { png, jpeg };

QString toText(ImageExportFormat value);
std::optional<ImageExportFormat> imageExportFormatFromText(const QString& text);

} // namespace vesk
