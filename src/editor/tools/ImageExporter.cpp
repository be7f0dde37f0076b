#include "editor/tools/ImageExporter.h"

#include "editor/tools/ExportOptionsView.h"
#include "editor/tools/ExportSelection.h"
#include "library/Files.h"
#include "library/ImageTools.h"
#include "library/InBackground.h"
#include "library/ProposedFileName.h"
#include "library/VeskError.h"
#include "platform/FilePanels.h"
#include "platform/Platform.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vesk {

namespace {

// The zlib level of Qt's PNG writer through its quality scale: measured in bench/image_export.cpp.
constexpr int exportPngQuality = 80;

// The name with its last extension, if any, replaced by the format's.
QString withExtension(const QString& name, ImageExportFormat format)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    return stem + QLatin1Char('.') + fileExtension(format);
}

} // namespace

void ImageExporter::writeFile(const QString& path, const QByteArray& bytes)
{
    // Written beside the target and renamed over it, so a failed write (a full disk) leaves any earlier file
    // whole and says why from the system's own error. An export is an ordinary file of the user's.
    Files::writeAtomically(path, bytes, 0666);
}

double ImageExporter::effectiveQuality(double jpegQuality)
{
    return std::isfinite(jpegQuality) ? std::clamp(jpegQuality, 0.1, 1.0) : 0.9;
}

QByteArray ImageExporter::encode(const QImage& image, const ImageExportOptions& options)
{
    const QSize size = options.dimensions(image.size());
    QImage picture = size == image.size() ? image : ImageTools::resize(image, size.width(), size.height());
    const bool jpeg = options.format == ImageExportFormat::jpeg;
    if (jpeg) {
        std::optional<QImage> flat = ImageTools::context(picture.width(), picture.height());
        if (!flat) throw VeskError(QStringLiteral("The image is too large to export."));
        flat->fill(Qt::white);
        {
            QPainter painter(&*flat);
            painter.drawImage(QRect(0, 0, picture.width(), picture.height()), picture);
        }
        if (flat->isNull()) throw VeskError(QStringLiteral("Could not prepare JPEG."));
        picture = std::move(*flat);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageWriter writer(&buffer, writerFormat(options.format));
    if (!buffer.open(QIODevice::WriteOnly) || !writer.canWrite()) throw VeskError(QStringLiteral("Could not create the export."));
    writer.setQuality(jpeg ? int(std::lround(effectiveQuality(options.jpegQuality) * 100)) : exportPngQuality);
    if (!writer.write(picture)) throw VeskError(QStringLiteral("Could not encode the export."));
    return bytes;
}

// The panel with its options area, modal on the main thread; the path and the final choices, or none.
std::optional<std::pair<QString, ImageExportOptions>> ImageExporter::choose(const QImage& image, const QString& title,
                                                                            const ImageExportOptions& defaults)
{
    ExportSelection selection(defaults);
    ExportOptionsView options(&selection, image.size());
    FilePanels::SavePanel* openPanel = nullptr;
    // The type and the name's extension follow the format picker; the name the user typed stays.
    QObject::connect(&options, &ExportOptionsView::formatChanged, &options, [&openPanel](ImageExportFormat format) {
        if (!openPanel) return;
        openPanel->setAllowedType(filterName(format), fileSuffixes(format));
        openPanel->setNameFieldValue(withExtension(openPanel->nameFieldValue(), format));
    });

    FilePanels::SaveRequest request;
    request.title = QStringLiteral("Export capture");
    request.nameFieldValue = proposedFileName(title, fileExtension(defaults.format));
    request.filterName = filterName(defaults.format);
    request.allowedSuffixes = fileSuffixes(defaults.format);
    request.options = &options;
    request.opened = [&openPanel](FilePanels::SavePanel& panel) { openPanel = &panel; };
    const std::optional<QString> location = Platform::filePanels().chooseSaveLocation(request);
    if (!location) return std::nullopt;
    return std::make_pair(*location, selection.options());
}

QCoro::Task<std::optional<QString>> ImageExporter::present(QImage image, QString title, ImageExportOptions defaults)
{
    const auto chosen = choose(image, title, defaults);
    if (!chosen) co_return std::nullopt;

    // The job gets its own copies; its error comes back as it was thrown. Awaited from a named local:
    // GCC 12 can destroy temporaries of a co_await expression twice.
    const QString path = chosen->first;
    const ImageExportOptions options = chosen->second;
    QCoro::Task<> writing = inBackground([image, options, path] { writeFile(path, encode(image, options)); });
    co_await std::move(writing);
    co_return path;
}

} // namespace vesk
