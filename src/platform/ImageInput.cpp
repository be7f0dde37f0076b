/*
 * Turns files and byte arrays into bounded sRGB images. Paths are opened by openRegularFile and
 * memory is wrapped in a QBuffer, so both reach decodeDevice, which picks a decoder from the first
 * bytes; whichever one delivers, finish settles size, pixel format and colour space. When no
 * picture comes out, the two reason methods open the source again and headerReason explains from
 * the header. The HEIF path and headerReason measure against QImageReader's process-wide
 * allocation limit, so raiseAllocationLimit has to run before the first large picture is read.
 */
#include "platform/ImageInput.h"

#include "platform/PngDecoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace vesk {

namespace {

// Enough for a 120-megapixel picture with 16-bit channels on its way to 8-bit.
constexpr int allocationLimitMiB = 1024;
// A HEIF file states its picture's size in the boxes at its start.
constexpr qint64 heifHeaderBytes = 1 << 20;

// A HEIF brand that libheif knows but cannot decode counts as no here, which leaves the data to
// the other readers.
bool isHeif(const QByteArray& head)
{
    const auto kind = heif_check_filetype(reinterpret_cast<const uint8_t*>(head.constData()), int(head.size()));
    return kind == heif_filetype_yes_supported || kind == heif_filetype_maybe;
}

// 4000 × 3000 held to 1000 gives k = 0.25 and 1000 × 750. With 5000 × 2 held to 100 the short side
// would round to 0, an empty image, so each side keeps at least one pixel.
QSize boundedSize(QSize size, int maxPixelSize)
{
    const int longer = std::max(size.width(), size.height());
    if (maxPixelSize <= 0 || longer <= maxPixelSize) return size;
    const double k = double(maxPixelSize) / longer;
    return QSize(std::max(1, qRound(size.width() * k)), std::max(1, qRound(size.height() * k)));
}

// `stored` is the picture's own size when a reader handed it over already reduced.
std::optional<QImage> finish(QImage image, int maxPixelSize, ImageInput::Alpha alpha = ImageInput::Alpha::premultiplied,
                             std::optional<QSize> stored = std::nullopt)
{
    if (image.isNull()) return std::nullopt;
    // Measured from the stored size, so a picture that arrives already reduced ends at the same
    // size as the whole one would, without a second rounding of its aspect.
    const QSize target = boundedSize(stored.value_or(image.size()), maxPixelSize);
    if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Straight colour once multiplied by its alpha has nothing more to give back.
    const bool straight = alpha == ImageInput::Alpha::straight && image.hasAlphaChannel()
                          && image.pixelFormat().premultiplied() == QPixelFormat::NotPremultiplied;
    // Straight needs all three: the request, an alpha channel and pixels not yet multiplied. An
    // opaque picture takes the premultiplied format and loses nothing by it.
    image.convertTo(straight ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    const QColorSpace space = image.colorSpace();
    // Pixels without a valid colour space are taken for sRGB: their values stay as they are and
    // only the tag below is set.
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) image.convertToColorSpace(QColorSpace::SRgb);
    image.setColorSpace(QColorSpace::SRgb);
    // Scaling and converting allocate new pixels, and a failure there leaves a null image.
    if (image.isNull()) return std::nullopt;
    return image;
}

// Drawings, not pictures: rendering one runs whatever it describes (a figure that uses itself, nested
// uses that multiply), so they are not read as images.
bool isDrawing(const QByteArray& format)
{
    return format == "svg" || format == "svgz";
}

std::optional<QImage> readWithQt(QIODevice& device, int maxPixelSize, ImageInput::Alpha alpha)
{
    QImageReader reader(&device);
    if (isDrawing(reader.format())) return std::nullopt;
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    // The size is the one before the stored orientation, but the bound looks only at the longer
    // side, which a quarter turn does not change: 4000 × 3000 held to 1000 is read as 1000 × 750
    // and comes out upright as 750 × 1000. A format that states no size is read whole and reduced
    // in finish.
    if (stored.isValid()) {
        const QSize target = boundedSize(stored, maxPixelSize);
        if (target != stored) reader.setScaledSize(target);
    }
    return finish(reader.read(), maxPixelSize, alpha);
}

// One deleter serves all three libheif types; the overload for the pointer's type picks the
// matching release function.
struct HeifDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
    void operator()(heif_image* image) const { heif_image_release(image); }
};
template<typename T>
using HeifPointer = std::unique_ptr<T, HeifDeleter>;

// An invalid colour space is the answer for a missing or unreadable profile, and finish then
// treats the pixels as sRGB.
QColorSpace heifColorSpace(const heif_image_handle* handle)
{
    switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
        QByteArray profile(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code != heif_error_Ok) return {};
        return QColorSpace::fromIccProfile(profile);
    }
    case heif_color_profile_type_nclx: {
        heif_color_profile_nclx* nclx = nullptr;
        if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok) return {};
        const bool displayP3 = nclx->color_primaries == heif_color_primaries_SMPTE_EG_432_1;
        // libheif allocated the profile for the caller, so it is freed here, once its primaries
        // have been read. Primaries other than Display P3 give an invalid space.
        heif_nclx_color_profile_free(nclx);
        return displayP3 ? QColorSpace(QColorSpace::DisplayP3) : QColorSpace();
    }
    default:
        return {};
    }
}

std::optional<QImage> decodeHeif(const QByteArray& bytes, int maxPixelSize, ImageInput::Alpha alpha)
{
    HeifPointer<heif_context> context(heif_context_alloc());
    if (!context) return std::nullopt;
    // The context keeps pointing into `bytes`, which therefore has to stay alive and unchanged
    // until the context is freed.
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
        != heif_error_Ok) {
        return std::nullopt;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return std::nullopt;
    HeifPointer<heif_image_handle> handle(rawHandle);

    // The same memory bound as Qt's readers, tested before decoding.
    const qint64 width = heif_image_handle_get_width(handle.get());
    const qint64 height = heif_image_handle_get_height(handle.get());
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // Four bytes a pixel, counted in 64 bits. With a limit of 1024 MiB, 16384 × 16384 needs
    // exactly 1073741824 bytes and passes, while one more row is refused. A limit of 0 means none.
    if (width < 1 || height < 1 || (limit > 0 && width * height * 4 > limit)) return std::nullopt;

    heif_image* rawImage = nullptr;
    // Default options apply the stored rotation and mirroring.
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr).code
        != heif_error_Ok) {
        return std::nullopt;
    }
    HeifPointer<heif_image> decoded(rawImage);
    const int w = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    if (!plane || w < 1 || h < 1) return std::nullopt;

    QImage image(w, h, QImage::Format_RGBA8888);
    if (image.isNull()) return std::nullopt;
    for (int y = 0; y < h; ++y) {
        // Copied row by row because libheif may pad its rows: `stride` can be larger than the w *
        // 4 bytes that hold pixels, and QImage has its own row length.
        std::copy_n(plane + qsizetype(y) * stride, qsizetype(w) * 4, image.scanLine(y));
    }
    // Tagged before finish, which converts from this space to sRGB.
    image.setColorSpace(heifColorSpace(handle.get()));
    return finish(std::move(image), maxPixelSize, alpha);
}

std::optional<QImage> decodeDevice(QIODevice& device, int maxPixelSize, ImageInput::Alpha alpha)
{
    // Peeking leaves the position at the start, so the chosen decoder still sees the whole stream.
    const QByteArray head = device.peek(64);
    if (isHeif(head)) return decodeHeif(device.readAll(), maxPixelSize, alpha);
    if (PngDecoder::recognizes(head)) {
        std::variant<PngDecoder::Decoded, PngDecoder::Failure> decoded =
            PngDecoder::decode(device, maxPixelSize, alpha == ImageInput::Alpha::straight);
        if (auto* png = std::get_if<PngDecoder::Decoded>(&decoded)) return finish(std::move(png->image), maxPixelSize, alpha, png->stored);
        // Only a declined PNG goes on to Qt's reader; after any other failure the picture is given
        // up.
        if (std::get<PngDecoder::Failure>(decoded) != PngDecoder::Failure::declined) return std::nullopt;
    }
    return readWithQt(device, maxPixelSize, alpha);
}

// Why data that gave no picture gives none: only the header is read, and its size tells a picture too
// large to decode.
QString headerReason(QIODevice& device)
{
    // Stays empty when no reader knows the data or it is a drawing; an invalid size means the
    // format was recognised but no size was found, which ends in the last reason below.
    std::optional<QSize> size;
    if (isHeif(device.peek(64))) {
        size = ImageInput::headerSize(device.read(heifHeaderBytes));
    } else {
        QImageReader reader(&device);
        if (!reader.format().isEmpty() && !isDrawing(reader.format())) size = reader.size();
    }
    if (!size) return QStringLiteral("it is not a supported image");
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    // With a limit of 1024 MiB, 20000 × 20000 needs 1600000000 bytes and is reported as too large.
    if (size->isValid() && limit > 0 && qint64(size->width()) * size->height() * 4 > limit) {
        return QStringLiteral("it is too large (%1 × %2)").arg(size->width()).arg(size->height());
    }
    return QStringLiteral("it is damaged or not a supported image");
}

} // namespace

std::optional<QImage> ImageInput::read(const QString& path, int maxPixelSize)
{
    return readNative(QFile::encodeName(path), maxPixelSize);
}

bool ImageInput::openRegularFile(QFile& file, const QByteArray& path)
{
    // Opened without blocking and checked on the descriptor: a pipe, device or folder handed in as a
    // picture is refused at once instead of hanging the caller.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    // From here the QFile owns the descriptor and closes it.
    return true;
}

std::optional<QImage> ImageInput::readNative(const QByteArray& path, int maxPixelSize, Alpha alpha)
{
    QFile file;
    if (!openRegularFile(file, path)) return std::nullopt;
    return decodeDevice(file, maxPixelSize, alpha);
}

QString ImageInput::unreadableReason(const QByteArray& path)
{
    QFile file;
    if (!openRegularFile(file, path)) {
        struct stat status {};
        if (::stat(path.constData(), &status) == 0) return QStringLiteral("it is not a regular file");
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // The system's message continues a sentence, so "No such file" becomes "no such file".
        return reason.left(1).toLower() + reason.mid(1);
    }
    return headerReason(file);
}

QString ImageInput::unreadableDataReason(const QByteArray& bytes)
{
    QBuffer buffer;
    // The data has to be set before opening, since QBuffer ignores setData while it is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return headerReason(buffer);
}

std::optional<QImage> ImageInput::decode(const QByteArray& bytes, int maxPixelSize, Alpha alpha)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeDevice(buffer, maxPixelSize, alpha);
}

std::optional<QImage> ImageInput::fit(QImage image, int maxPixelSize)
{
    return finish(std::move(image), maxPixelSize);
}

std::optional<QSize> ImageInput::headerSize(const QByteArray& bytes)
{
    if (isHeif(bytes.left(64))) {
        HeifPointer<heif_context> context(heif_context_alloc());
        if (!context
            || heif_context_read_from_memory_without_copy(context.get(), bytes.constData(), size_t(bytes.size()), nullptr).code
                   != heif_error_Ok) {
            return std::nullopt;
        }
        heif_image_handle* rawHandle = nullptr;
        // The container was parsed, so the data counts as known, but without a primary image there
        // is no size to give.
        if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) return QSize();
        HeifPointer<heif_image_handle> handle(rawHandle);
        // The handle's size is the one after the stored rotation.
        return QSize(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()));
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (reader.format().isEmpty()) return std::nullopt;
    const QSize stored = reader.size();
    if (!stored.isValid()) return QSize();
    // Qt's 270° value contains the 90° flag, so this one test catches every quarter turn, mirrored
    // or not: 4000 × 3000 becomes 3000 × 4000. A half turn keeps the size.
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90) ? stored.transposed() : stored;
}

void ImageInput::raiseAllocationLimit()
{
    // 120 million pixels at 8 bytes are 960000000 bytes, about 916 MiB, which fits. A higher limit
    // already set is kept.
    QImageReader::setAllocationLimit(std::max(QImageReader::allocationLimit(), allocationLimitMiB));
}

} // namespace vesk
