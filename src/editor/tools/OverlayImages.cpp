/*
 * Turns a file or pasted bytes into an embeddable PNG, and turns a stored PNG back into an image.
 * Input is narrowed step by step: the byte count first, then the size in the header, then the
 * decoded pixels, so that an oversized picture is refused before memory is spent on it. The way in
 * and the way out apply the same byte, pixel and side limits, so both must change together or new
 * marks may fail to load.
 */
#include "editor/tools/OverlayImages.h"

#include "library/ImageTools.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "platform/PlatformError.h"
#include "platform/ImageInput.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QMimeData>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vesk {

namespace {

const QString tooLargeFile = QStringLiteral("Choose a PNG, JPEG, HEIC or TIFF image smaller than 64MB.");
const QString tooLargeData = QStringLiteral("Copy an image smaller than 64MB, then paste it here.");
const QString unreadablePicture = QStringLiteral("This file does not contain a readable image.");

// The whole file, read from the one descriptor its checks were made on: a regular file of at most the byte
// limit. Opening without blocking keeps a dropped pipe or device from hanging the task.
QByteArray readPicture(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw PlatformError::fromErrno(errno, QStringLiteral("read %1").arg(path));
    QFile file;
    struct stat status {};
    // The tests run left to right and opening the QFile comes last, so it takes over the
    // descriptor only when every earlier check has passed.
    const bool usable = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= OverlayImages::byteLimit
                        && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // No QFile owns the descriptor on this path, so it has to be closed by hand.
    if (!usable) {
        ::close(fd);
        throw VeskError(tooLargeFile);
    }
    // One byte beyond the limit is requested, so a file that grew after its size was checked still
    // shows up as too large.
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
    // Several files mean no input at all, even when image data lies beside them; links that are
    // not local files were not counted.
    if (files.size() > 1) return std::nullopt;
    for (const char* type : {"image/png", "image/tiff"}) {
        if (pasteboard.hasFormat(QLatin1String(type))) return OverlayInput(pasteboard.data(QLatin1String(type)));
    }
    return std::nullopt;
}

PreparedOverlay OverlayImages::prepare(const OverlayInput& input, const std::function<bool()>& cancelled)
{
    // An empty function is allowed and means that the work cannot be cancelled.
    if (cancelled && cancelled()) throw CancellationError();
    const QUrl* url = std::get_if<QUrl>(&input);
    if (url && !url->isLocalFile()) throw VeskError(QStringLiteral("Choose an image saved on your computer."));
    const QByteArray bytes = url ? readPicture(url->toLocalFile()) : std::get<QByteArray>(input);
    if (!url && bytes.size() > byteLimit) throw VeskError(tooLargeData);

    // The header tells the size before any pixel is decoded.
    const std::optional<QSize> declared = ImageInput::headerSize(bytes);
    if (!declared) throw VeskError(url ? unreadablePicture : tooLargeData);
    if (!declared->isValid()) throw VeskError(unreadablePicture);
    const double width = declared->width();
    const double height = declared->height();
    // A QSize with a zero side still counts as valid, so this test is what keeps zero out of the
    // divisions in embeddedSize.
    if (!(width > 0 && height > 0 && width <= 1'000'000 && height <= 1'000'000)) {
        throw VeskError(QStringLiteral("This image has unsupported dimensions."));
    }
    const QSize embedded = embeddedSize(*declared);
    // Large JPEGs are scaled while they decode; the result is upright.
    const std::optional<QImage> picture = ImageInput::decode(bytes, std::max(embedded.width(), embedded.height()));
    // The decoded picture is measured again instead of relying on the header, and the product is
    // taken in 64 bits so that it cannot overflow an int.
    if (!picture || qint64(picture->width()) * picture->height() > pixelLimit) {
        throw VeskError(QStringLiteral("Could not prepare this image overlay."));
    }
    if (cancelled && cancelled()) throw CancellationError();
    const QByteArray png = ImageTools::png(*picture);
    // PNG is lossless, so a small JPEG can grow past the limit when it is encoded again.
    if (png.size() > byteLimit) throw VeskError(QStringLiteral("The image is too large to embed. Try a smaller image."));
    // The asset records the size of the decoded picture, not the computed one, because decode
    // accepts a PNG only at exactly its recorded size.
    return PreparedOverlay{OverlayAsset{QUuid::createUuid(), png, picture->width(), picture->height()}, *picture, embedded != *declared};
}

QSize OverlayImages::embeddedSize(const QSize& upright)
{
    const double longer = std::max(upright.width(), upright.height());
    const double shorter = std::min(upright.width(), upright.height());
    // The area shrinks with the square of the scale, hence the root. For 8000 x 4000 it is the
    // root of 0.5, about 0.7071, which gives a longer side of 5656 and a shorter one of 2828, or
    // 15,995,168 pixels.
    const double scale = std::min({1.0, std::sqrt(double(pixelLimit) / (longer * shorter)), 32000.0 / longer});
    // The shorter side is estimated rounded up, so the picture can never exceed the pixel limit.
    qint64 side = std::max<qint64>(1, qint64(std::floor(longer * scale)));
    while (qint64(std::ceil(shorter * double(side) / longer)) * side > pixelLimit) --side;
    // Rounding to the nearest never exceeds the rounded-up estimate above, and a very thin picture
    // still keeps one pixel across.
    const int across = std::max(1, int(std::lround(shorter * double(side) / longer)));
    return upright.width() >= upright.height() ? QSize(int(side), across) : QSize(across, int(side));
}

std::optional<QImage> OverlayImages::decode(const OverlayAsset& asset)
{
    // Checking the range first keeps the product below from overflowing and makes the later casts
    // to int lossless.
    if (asset.width < 1 || asset.width > 32000 || asset.height < 1 || asset.height > 32000) return std::nullopt;
    if (asset.width * asset.height > 16'000'000 || asset.png.size() > 67'108'864) return std::nullopt;
    QBuffer buffer;
    // The data must be set before opening, since QBuffer ignores setData while it is open.
    buffer.setData(asset.png);
    if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader reader(&buffer);
    // The size is checked before any pixel is decoded.
    const QSize stored(int(asset.width), int(asset.height));
    // A header that cannot be read gives an invalid size, which differs from the stored one and
    // ends here too.
    if (reader.size() != stored) return std::nullopt;
    QImage picture = reader.read();
    if (picture.isNull() || picture.size() != stored) return std::nullopt;
    return picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace vesk
