#pragma once

#include "editor/tools/ImageExportOptions.h"

#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The export dialog: a save panel titled "Export capture" whose name field holds the title with the
// default format's extension; the image is encoded with the options off the main thread and written.
class ImageExporter {
public:
    // The written file, or none when the user cancelled. Throws VeskError when encoding or writing fails.
    static QCoro::Task<std::optional<QString>> present(QImage image, QString title, ImageExportOptions defaults);

    // The file bytes of the image with these options (scaled, JPEG flattened on white). Throws VeskError.
    static QByteArray encode(const QImage& image, const ImageExportOptions& options);
};

} // namespace vesk
