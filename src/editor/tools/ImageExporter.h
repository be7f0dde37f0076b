#pragma once

#include "library/ImageExportOptions.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

namespace vesk {

// Export of one image as PNG or JPEG, optionally scaled down, to a file the user chooses.
class ImageExporter {
public:
    // Shows the save panel "Export capture" with its options area (format, size, quality), the name made
    // from the title with the default format's extension; then encodes and writes the file atomically off
    // the main thread. The choices apply to this export only. Returns the written file, or none when the
    // user cancelled; throws the encoder's VeskError or the file system's error unchanged.
    static QCoro::Task<std::optional<QString>> present(QImage image, QString title, ImageExportOptions defaults);

    // The file bytes of the image with these options: scaled when the size changes, flattened on white
    // for JPEG (quality clamped to 0.1...1.0, 0.9 when it is no number). Any thread. Throws VeskError.
    static QByteArray encode(const QImage& image, const ImageExportOptions& options);

    // Writes an exported file beside the target and renames it over it, so a failed write leaves no partial
    // file. Throws the platform's error.
    static void writeFile(const QString& path, const QByteArray& bytes);

    // The JPEG quality the encoder uses for the option's value.
    static double effectiveQuality(double jpegQuality);

private:
    static std::optional<std::pair<QString, ImageExportOptions>> choose(const QImage& image, const QString& title,
                                                                        const ImageExportOptions& defaults);
};

} // namespace vesk
