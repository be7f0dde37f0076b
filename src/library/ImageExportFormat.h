#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

// The file type of an exported capture, in picker order; saved as "png" or "jpeg".
enum class ImageExportFormat { png, jpeg };

QString toText(ImageExportFormat value);
std::optional<ImageExportFormat> imageExportFormatFromText(const QString& text);

// "PNG · lossless", "JPEG · smaller file".
QString pickerLabel(ImageExportFormat format);
// The file name extension: "png", or "jpg" for JPEG.
QString fileExtension(ImageExportFormat format);
// The save panel's filter for the one type of the format: its name and the suffixes it takes.
QString filterName(ImageExportFormat format);
QStringList fileSuffixes(ImageExportFormat format);
// The Qt writer's format name.
QByteArray writerFormat(ImageExportFormat format);

} // namespace vesk
