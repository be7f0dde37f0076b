#include "platform/PngDecoder.h"

#include "platform/PictureMemory.h"

#include <QColorSpace>
#include <QImageReader>

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <vector>

namespace vesk {

namespace {

const QByteArrayView pngSignature("\x89PNG\r\n\x1a\n", 8);

void readFromDevice(png_structp png, png_bytep data, png_size_t length)
{
    auto* device = static_cast<QIODevice*>(png_get_io_ptr(png));
    png_size_t done = 0;
    while (done < length) {
        const qint64 got = device->read(reinterpret_cast<char*>(data) + done, qint64(length - done));
        if (got <= 0) png_error(png, "the file ends early");
        done += png_size_t(got);
    }
}

void stopReading(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
};

// Where the rows go, all of it made before libpng starts: nothing with a destructor may live in a function
// that libpng can jump out of.
struct RowTarget {
    uchar* bits = nullptr;
    qsizetype bytesPerLine = 0;
    bool alpha = false;
    bool premultiply = false;
    // Interlaced pictures are read whole, through one pointer per row.
    png_bytep* rows = nullptr;
    // Above 1: each output pixel is the mean of a factor × factor cell; rows arrive in `row` and add up in `sums`.
    int factor = 1;
    uchar* row = nullptr;
    quint64* sums = nullptr;
    int reducedWidth = 0;
};

bool readLayout(png_structp png, png_infop info, PngLayout& header)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_get_IHDR(png, info, &header.width, &header.height, &header.depth, &header.colourType, &header.interlace, nullptr, nullptr);
    return true;
}

// Straight to premultiplied, as Qt converts.
void premultiplyRow(uchar* row, png_uint_32 width)
{
    auto* pixels = reinterpret_cast<QRgb*>(row);
    std::transform(pixels, pixels + width, pixels, [](QRgb pixel) { return qPremultiply(pixel); });
}

void addToCells(const RowTarget& target, const uchar* row, png_uint_32 width)
{
    const auto* pixels = reinterpret_cast<const QRgb*>(row);
    for (png_uint_32 x = 0; x < width; ++x) {
        quint64* sum = target.sums + qsizetype(x / png_uint_32(target.factor)) * 4;
        const QRgb pixel = pixels[x];
        sum[0] += qBlue(pixel);
        sum[1] += qGreen(pixel);
        sum[2] += qRed(pixel);
        sum[3] += qAlpha(pixel);
    }
}

// Writes the means of one row of cells, `cellHeight` source rows high, and clears the sums.
void writeCells(const RowTarget& target, png_uint_32 width, int cellHeight, int cellRow)
{
    auto* out = reinterpret_cast<QRgb*>(target.bits + qsizetype(cellRow) * target.bytesPerLine);
    for (int x = 0; x < target.reducedWidth; ++x) {
        quint64* sum = target.sums + qsizetype(x) * 4;
        const png_uint_32 cellWidth = std::min<png_uint_32>(png_uint_32(target.factor), width - png_uint_32(x) * png_uint_32(target.factor));
        const quint64 count = quint64(cellWidth) * quint64(cellHeight);
        const auto mean = [&](int channel) { return int((sum[channel] + count / 2) / count); };
        out[x] = qRgba(mean(2), mean(1), mean(0), mean(3));
        std::fill_n(sum, 4, 0);
    }
}

bool readPixels(png_structp png, png_infop info, const PngLayout& header, const RowTarget& target)
{
    if (setjmp(png_jmpbuf(png))) return false;
    // Every kind of PNG pixel becomes 8-bit B, G, R, A in memory (ARGB32 on a little-endian machine).
    if (header.colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (header.colourType == PNG_COLOR_TYPE_GRAY && header.depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (header.depth == 16) png_set_scale_16(png);
    if (!(header.colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!target.alpha) png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    if (header.interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(header.width) * 4) png_error(png, "unexpected row layout");

    if (target.rows) {
        png_read_image(png, target.rows);
        if (target.premultiply) {
            for (png_uint_32 y = 0; y < header.height; ++y) premultiplyRow(target.rows[y], header.width);
        }
        return true;
    }
    for (png_uint_32 y = 0; y < header.height; ++y) {
        uchar* row = target.factor > 1 ? target.row : target.bits + qsizetype(y) * target.bytesPerLine;
        png_read_row(png, row, nullptr);
        if (target.premultiply) premultiplyRow(row, header.width);
        if (target.factor == 1) continue;
        addToCells(target, row, header.width);
        const int cellHeight = int(y % png_uint_32(target.factor)) + 1;
        if (cellHeight == target.factor || y + 1 == header.height) {
            writeCells(target, header.width, cellHeight, int(y / png_uint_32(target.factor)));
        }
    }
    return true;
}

// The chunks after the pixels (text, mostly); a picture whose pixels are all there is kept when they are damaged.
void readTrailer(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png))) return;
    png_read_end(png, info);
}

// A gamma of 1/2.2 with sRGB's primaries, or with none, is how many writers mark an sRGB picture for readers
// that know no sRGB chunk. It is read as sRGB, as libpng and web browsers read it: taken as a pure 2.2 curve,
// converting it to sRGB would shift most pixels by a few levels.
bool marksSrgb(png_structp png, png_infop info)
{
    png_fixed_point gamma = 0;
    if (!png_get_gAMA_fixed(png, info, &gamma) || std::abs(gamma - 45455) > 455) return false;
    std::array<png_fixed_point, 8> read{};
    if (!png_get_cHRM_fixed(png, info, &read[0], &read[1], &read[2], &read[3], &read[4], &read[5], &read[6], &read[7])) return true;
    // White point, then red, green and blue, as x and y in hundred-thousandths.
    constexpr std::array<png_fixed_point, 8> srgb{31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (std::abs(read[i] - srgb[i]) > 100) return false;
    }
    return true;
}

// The colour space as Qt's reader makes it; false when only Qt's reader can tell it (a bare gamma or
// primaries other than sRGB's, or a profile beside the sRGB mark).
bool pngColourSpace(png_structp png, png_infop info, QColorSpace& space)
{
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    const bool icc = png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0;
    const bool srgb = png_get_valid(png, info, PNG_INFO_sRGB) != 0;
    if (icc) space = QColorSpace::fromIccProfile(QByteArray(reinterpret_cast<const char*>(profile), qsizetype(length)));
    if (icc && srgb) return false;
    if (srgb) space = QColorSpace(QColorSpace::SRgb);
    const bool bare = png_get_valid(png, info, PNG_INFO_gAMA) || png_get_valid(png, info, PNG_INFO_cHRM);
    if (bare && !space.isValid() && marksSrgb(png, info)) space = QColorSpace(QColorSpace::SRgb);
    return !bare || space.isValid();
}

void copyPictureDetails(png_structp png, png_infop info, QImage& image)
{
    const png_uint_32 dotsX = png_get_x_pixels_per_meter(png, info);
    const png_uint_32 dotsY = png_get_y_pixels_per_meter(png, info);
    if (dotsX > 0 && dotsY > 0) {
        image.setDotsPerMeterX(int(std::min<png_uint_32>(dotsX, std::numeric_limits<int>::max())));
        image.setDotsPerMeterY(int(std::min<png_uint_32>(dotsY, std::numeric_limits<int>::max())));
    }
    png_int_32 offsetX = 0;
    png_int_32 offsetY = 0;
    int unit = 0;
    if (png_get_oFFs(png, info, &offsetX, &offsetY, &unit) && unit == PNG_OFFSET_PIXEL) image.setOffset(QPoint(offsetX, offsetY));
    png_textp texts = nullptr;
    int count = 0;
    png_get_text(png, info, &texts, &count);
    for (int i = 0; i < count; ++i) {
        const png_text& text = texts[i];
        image.setText(QString::fromLatin1(text.key), text.itxt_length ? QString::fromUtf8(text.text, qsizetype(text.itxt_length))
                                                                     : QString::fromLatin1(text.text, qsizetype(text.text_length)));
    }
}

class ReadStruct {
public:
    explicit ReadStruct(QIODevice& device)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, stopReading, ignoreWarning))
        , info_(png_ ? png_create_info_struct(png_) : nullptr)
    {
        if (info_) png_set_read_fn(png_, &device, readFromDevice);
    }
    ~ReadStruct() { png_destroy_read_struct(&png_, &info_, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

} // namespace

bool PngDecoder::recognizes(QByteArrayView head)
{
    return head.startsWith(pngSignature);
}

std::variant<PngDecoder::Decoded, PngDecoder::Failure> PngDecoder::decode(QIODevice& device, int maxPixelSize, bool straight)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "rows are read in little-endian 32-bit layout");
    if (!recognizes(device.peek(pngSignature.size()))) return Failure::declined;
    const qint64 start = device.pos();
    ReadStruct reader(device);
    if (!reader.info()) return Failure::damaged;
    png_structp png = reader.png();
    png_infop info = reader.info();
    PngLayout header;
    if (!readLayout(png, info, header)) return Failure::damaged;

    QColorSpace space;
    if (png_get_valid(png, info, PNG_INFO_eXIf) || !pngColourSpace(png, info, space)) {
        device.seek(start);
        return Failure::declined;
    }
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    const qint64 pixelBytes = qint64(header.width) * qint64(header.height) * 4;
    if (header.width > png_uint_32(std::numeric_limits<int>::max() / 4) || header.height > png_uint_32(std::numeric_limits<int>::max())
        || (limit > 0 && pixelBytes > limit)) {
        return Failure::tooLarge;
    }

    RowTarget target;
    const bool alpha = (header.colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    const bool interlaced = header.interlace != PNG_INTERLACE_NONE;
    const png_uint_32 longer = std::max(header.width, header.height);
    if (maxPixelSize > 0 && !interlaced && longer / png_uint_32(maxPixelSize) >= 2) {
        target.factor = int(longer / png_uint_32(maxPixelSize));
    }
    target.alpha = alpha;
    // A reduced picture's cells are means of premultiplied pixels.
    target.premultiply = alpha && (!straight || target.factor > 1);
    const auto reduced = [&](png_uint_32 side) { return int((side + png_uint_32(target.factor) - 1) / png_uint_32(target.factor)); };
    QImage image = PictureMemory::allocate(QSize(reduced(header.width), reduced(header.height)),
                                           alpha && !target.premultiply ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return Failure::tooLarge;
    target.bits = image.bits();
    target.bytesPerLine = image.bytesPerLine();
    std::vector<png_bytep> rows;
    std::vector<uchar> row;
    std::vector<quint64> sums;
    if (interlaced) {
        rows.resize(header.height);
        for (png_uint_32 y = 0; y < header.height; ++y) rows[y] = target.bits + qsizetype(y) * target.bytesPerLine;
        target.rows = rows.data();
    } else if (target.factor > 1) {
        row.resize(size_t(header.width) * 4);
        target.reducedWidth = image.width();
        sums.assign(size_t(target.reducedWidth) * 4, 0);
        target.row = row.data();
        target.sums = sums.data();
    }
    if (!readPixels(png, info, header, target)) return Failure::damaged;
    readTrailer(png, info);

    copyPictureDetails(png, info, image);
    if (space.isValid()) image.setColorSpace(space);
    return Decoded{std::move(image), QSize(int(header.width), int(header.height))};
}

} // namespace vesk
