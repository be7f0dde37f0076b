#include "editor/tools/OverlayImages.h"

#include "library/ImageTools.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/ImageInput.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

namespace vesk {

namespace {

const QString tooLargeFile = QStringLiteral("Choose a PNG, JPEG, HEIC or TIFF image smaller than 64MB.");
const QString tooLargeData = QStringLiteral("Copy an image smaller than 64MB, then paste it here.");

// The whole file, read only when it is a regular file of at most the byte limit. Opening without blocking
// keeps a dropped pipe or device from hanging the task.
QByteArray readPicture(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw VeskError(tooLargeFile);
    QFile file;
    struct stat status {};
    const bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= OverlayImages::byteLimit
                        && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!usable) {
        ::close(fd);
        throw VeskError(tooLargeFile);
    }
    QByteArray bytes = file.read(OverlayImages::byteLimit + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > OverlayImages::byteLimit) throw VeskError(tooLargeFile);
    return bytes;
}

} // namespace

std::optional<OverlayInput> OverlayImages::pasteboardInput(const QMimeData& pasteboard)
{
    QList<QUrl> files;
    for (const QUrl& url : pasteboard.urls()) {
        if (url.isLocalFile()) files.append(url);
    }
    if (files.size() == 1) return OverlayInput(files.first());
    if (files.size() > 1) return std::nullopt;
    for (const char* type : {"image/png", "image/tiff"}) {
        if (pasteboard.hasFormat(QLatin1String(type))) return OverlayInput(pasteboard.data(QLatin1String(type)));
    }
    return std::nullopt;
}

PreparedOverlay OverlayImages::prepare(const OverlayInput& input, const std::function<bool()>& cancelled)
{
    if (cancelled()) throw CancellationError();
    const QUrl* url = std::get_if<QUrl>(&input);
    if (url && !url->isLocalFile()) throw VeskError(QStringLiteral("Choose an image saved on your computer."));
    const QByteArray bytes = url ? readPicture(url->toLocalFile()) : std::get<QByteArray>(input);
    if (!url && bytes.size() > byteLimit) throw VeskError(tooLargeData);
    const QString unreadable = url ? QStringLiteral("This file does not contain a readable image.") : tooLargeData;

    // The header tells the size before anything is decoded; HEIC pictures are sized after decoding.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader header(&buffer);
    const QSize stored = header.size();
    if (header.canRead() && (!stored.isValid() || stored.isEmpty())) throw VeskError(QStringLiteral("This image has unsupported dimensions."));
    const double storedPixels = double(stored.width()) * double(stored.height());
    const int longerSide = stored.isValid() && storedPixels > pixelLimit
                               ? std::max(1, int(std::max(stored.width(), stored.height()) * std::sqrt(pixelLimit / storedPixels)))
                               : 0;
    std::optional<QImage> picture = ImageInput::decode(bytes, longerSide);
    if (!picture) throw VeskError(unreadable);
    bool resized = longerSide > 0;
    QByteArray png;
    try {
        const double pixels = double(picture->width()) * double(picture->height());
        if (pixels > pixelLimit) {
            const double k = std::sqrt(pixelLimit / pixels);
            *picture = ImageTools::resize(*picture, std::max(1, int(picture->width() * k)), std::max(1, int(picture->height() * k)));
            resized = true;
        }
        png = ImageTools::png(*picture);
    } catch (const VeskError&) {
        throw VeskError(QStringLiteral("Could not prepare this image overlay."));
    }
    if (png.size() > byteLimit) throw VeskError(QStringLiteral("The image is too large to embed. Try a smaller image."));
    return PreparedOverlay{OverlayAsset{QUuid::createUuid(), png, picture->width(), picture->height()}, *picture, resized};
}

std::optional<QImage> OverlayImages::decode(const OverlayAsset& asset)
{
    if (asset.width < 1 || asset.width > 32000 || asset.height < 1 || asset.height > 32000) return std::nullopt;
    if (asset.width * asset.height > 16'000'000 || asset.png.size() > 67'108'864) return std::nullopt;
    QBuffer buffer;
    buffer.setData(asset.png);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    // The size is checked before any pixel is decoded.
    const QSize stored(int(asset.width), int(asset.height));
    if (reader.size() != stored) return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull() || picture.size() != stored) return std::nullopt;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace vesk
