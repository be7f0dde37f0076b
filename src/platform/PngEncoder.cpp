#include "platform/PngEncoder.h"

#include "platform/OpaquePixels.h"

#include <QColorSpace>

#include <png.h>

#include <algorithm>
#include <vector>

namespace vesk {

namespace {

// Measured on screenshots and a large poster (bench/image_tools.cpp): zlib level 1 with the one filter
// below costs a fraction of libpng's default search over all five filters, for files of about the same size.
constexpr int compressionLevel = 1;
constexpr int rowFilter = PNG_FILTER_UP;
// Larger compressed chunks than libpng's 8 KiB: fewer chunk headers and calls for large pictures.
constexpr png_size_t chunkBytes = 256 * 1024;

void append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flush(png_structp) {}

void fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

struct Text {
    QByteArray key;
    QByteArray value;
    bool international = false;
};

// Everything the header says, made before libpng starts: nothing with a destructor may live in the
// function that libpng can jump out of.
struct Header {
    int width = 0;
    int height = 0;
    bool opaque = true;
    QByteArray profileName;
    QByteArray profile;
    int dotsPerMeterX = 0;
    int dotsPerMeterY = 0;
    QPoint offset;
    std::vector<Text> texts;
    std::vector<png_text> entries;
};

// Straight (not premultiplied) BGRA, the memory layout of ARGB32, for one row of a premultiplied picture,
// through Qt's own conversion so the stored pixels are those Qt's writer stores.
void unpremultiply(const uchar* from, uchar* to, int width)
{
    const QImage straight = QImage(from, width, 1, QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
    std::copy_n(straight.constBits(), qsizetype(width) * 4, to);
}

bool write(png_structp png, png_infop info, const Header& header, const QImage& pixels, uchar* scratch)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, compressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, rowFilter);
    png_set_compression_buffer_size(png, chunkBytes);
    png_set_IHDR(png, info, png_uint_32(header.width), png_uint_32(header.height), 8,
                 header.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (!header.profile.isEmpty()) {
        png_set_iCCP(png, info, header.profileName.constData(), PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(header.profile.constData()), png_uint_32(header.profile.size()));
    }
    if (header.dotsPerMeterX > 0 || header.dotsPerMeterY > 0) {
        png_set_pHYs(png, info, png_uint_32(header.dotsPerMeterX), png_uint_32(header.dotsPerMeterY), PNG_RESOLUTION_METER);
    }
    if (!header.offset.isNull()) png_set_oFFs(png, info, header.offset.x(), header.offset.y(), PNG_OFFSET_PIXEL);
    if (!header.entries.empty()) png_set_text(png, info, header.entries.data(), int(header.entries.size()));
    png_write_info(png, info);

    // 32-bit pixels are B, G, R, A in memory on a little-endian machine; an opaque picture drops the fourth byte.
    png_set_bgr(png);
    if (header.opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
    const bool premultiplied = !header.opaque && pixels.format() == QImage::Format_ARGB32_Premultiplied;
    for (int y = 0; y < header.height; ++y) {
        const uchar* row = pixels.constScanLine(y);
        if (premultiplied) {
            unpremultiply(row, scratch, header.width);
            row = scratch;
        }
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

} // namespace

std::variant<QByteArray, PngEncoder::Failure> PngEncoder::encode(const QImage& image)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "rows are handed to libpng in little-endian 32-bit layout");
    if (image.isNull()) return Failure::cannotEncode;
    // Opaque 32-bit pixels are read in place as RGB32, and premultiplied ones are made straight row by row;
    // any other format is made 32-bit first.
    QImage pixels = image;
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 && format != QImage::Format_ARGB32_Premultiplied) {
        pixels = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (pixels.isNull()) return Failure::cannotEncode;
    }
    const bool opaque = OpaquePixels::in(pixels);

    Header header;
    header.width = image.width();
    header.height = image.height();
    header.opaque = opaque;
    const QColorSpace space = image.colorSpace();
    if (space.isValid()) {
        header.profile = space.iccProfile();
        header.profileName = space.description().toLatin1();
        if (header.profileName.isEmpty()) header.profileName = QByteArrayLiteral("Custom");
    }
    header.dotsPerMeterX = image.dotsPerMeterX();
    header.dotsPerMeterY = image.dotsPerMeterY();
    header.offset = image.offset();
    for (const QString& key : image.textKeys()) {
        const QString value = image.text(key);
        Text text;
        text.key = key.left(79).toLatin1();
        // Latin-1 text goes in a plain text chunk, anything else as UTF-8 in an international one; long
        // texts are compressed.
        text.international = QString::fromLatin1(value.toLatin1()) != value;
        text.value = text.international ? value.toUtf8() : value.toLatin1();
        header.texts.push_back(std::move(text));
    }
    for (Text& text : header.texts) {
        png_text entry{};
        const bool compressed = text.value.size() > 40;
        entry.compression = text.international ? (compressed ? PNG_ITXT_COMPRESSION_zTXt : PNG_ITXT_COMPRESSION_NONE)
                                               : (compressed ? PNG_TEXT_COMPRESSION_zTXt : PNG_TEXT_COMPRESSION_NONE);
        entry.key = text.key.data();
        entry.text = text.value.data();
        if (text.international) {
            entry.itxt_length = size_t(text.value.size());
        } else {
            entry.text_length = size_t(text.value.size());
        }
        header.entries.push_back(entry);
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore);
    if (!png) return Failure::cannotStart;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return Failure::cannotStart;
    }
    QByteArray bytes;
    png_set_write_fn(png, &bytes, append, flush);
    std::vector<uchar> scratch(header.opaque ? 0 : size_t(header.width) * 4);
    const bool written = write(png, info, header, pixels, scratch.data());
    png_destroy_write_struct(&png, &info);
    if (!written) return Failure::cannotEncode;
    return bytes;
}

} // namespace vesk
