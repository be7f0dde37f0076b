/*
 * Maps each export format to its saved text, its picker and filter labels, its suffixes and its
 * writer name; only the saved text is also read back.
 */
#include "library/ImageExportFormat.h"

#include "library/EnumText.h"

namespace vesk {

namespace {
// Indexed by the case's number, so the order must follow the enum. Changing a text makes settings
// saved with the old one read as none.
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

QString pickerLabel(ImageExportFormat format)
{
    return format == ImageExportFormat::jpeg ? QStringLiteral("JPEG · smaller file") : QStringLiteral("PNG · lossless");
}

QString fileExtension(ImageExportFormat format)
{
    return format == ImageExportFormat::jpeg ? QStringLiteral("jpg") : QStringLiteral("png");
}

QString filterName(ImageExportFormat format)
{
    return format == ImageExportFormat::jpeg ? QStringLiteral("JPEG image") : QStringLiteral("PNG image");
}

QStringList fileSuffixes(ImageExportFormat format)
{
    // "jpg" comes first, the same suffix fileExtension gives.
    return format == ImageExportFormat::jpeg ? QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg")} : QStringList{QStringLiteral("png")};
}

QByteArray writerFormat(ImageExportFormat format)
{
    return format == ImageExportFormat::jpeg ? QByteArrayLiteral("jpeg") : QByteArrayLiteral("png");
}

} // namespace vesk
