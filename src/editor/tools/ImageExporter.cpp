#include "editor/tools/ImageExporter.h"

#include "library/ImageTools.h"
#include "library/VeskError.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <variant>

namespace vesk {

namespace {

int divisor(ImageExportScale scale)
{
    switch (scale) {
    case ImageExportScale::full: return 1;
    case ImageExportScale::half: return 2;
    case ImageExportScale::quarter: return 4;
    }
    return 1;
}

QByteArray jpeg(const QImage& image, double quality)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull()) throw VeskError(QStringLiteral("Could not prepare JPEG."));
    flat.setColorSpace(image.colorSpace());
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
    if (!writer.write(flat)) throw VeskError(QStringLiteral("Could not encode the export."));
    return bytes;
}

} // namespace

QByteArray ImageExporter::encode(const QImage& image, const ImageExportOptions& options)
{
    const int by = divisor(options.scale);
    const QImage scaled = by == 1
        ? image
        : ImageTools::resize(image, std::max(1, image.width() / by), std::max(1, image.height() / by));
    return options.format == ImageExportFormat::jpeg ? jpeg(scaled, options.jpegQuality) : ImageTools::png(scaled);
}

QCoro::Task<std::optional<QString>> ImageExporter::present(QImage image, QString title, ImageExportOptions defaults)
{
    const bool isJpeg = defaults.format == ImageExportFormat::jpeg;
    FilePanels::SaveRequest request;
    request.title = QStringLiteral("Export capture");
    request.nameFieldValue = title + (isJpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
    request.filterName = isJpeg ? QStringLiteral("JPEG image") : QStringLiteral("PNG image");
    request.allowedSuffixes = isJpeg ? QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg")} : QStringList{QStringLiteral("png")};
    const auto location = Platform::filePanels().chooseSaveLocation(request);
    if (!location) co_return std::nullopt;

    // Encoding a large capture takes long; the error comes back as its sentence. The future is awaited from a
    // named local: GCC 12 can destroy temporaries of a co_await expression twice.
    const QString path = *location;
    QFuture<QString> work = QtConcurrent::run([image, defaults, path]() -> QString {
        try {
            const QByteArray bytes = encode(image, defaults);
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
                return QStringLiteral("Could not create the export.");
            }
            return {};
        } catch (const std::exception& error) {
            return describe(error);
        }
    });
    const QString failure = co_await work;
    if (!failure.isEmpty()) throw VeskError(failure);
    co_return path;
}

} // namespace vesk
