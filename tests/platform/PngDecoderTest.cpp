/*
 * Compares the PNG decoder with Qt's reader and with libpng on files assembled in memory. A
 * Picture describes its pixels by a function and lists extra chunks; png() turns it into
 * scanlines, compresses them and wraps them in chunks with correct checksums, so a test can vary
 * one property of the format at a time. The bytes then go straight to PngDecoder, which shows
 * whether it takes the file itself, or through ImageInput, which gives the final picture. Damaged
 * files are made from a good one by changing bytes at offsets known from the layout.
 */
#include "platform/ImageInput.h"
#include "platform/PngDecoder.h"
#include "platform/PngEncoder.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <png.h>

#include <array>
#include <numeric>
#include <functional>

using namespace vesk;

namespace {

// PNG files built byte by byte, so every colour type, bit depth, interlacing and colour chunk can be tried.
quint32 crc32(QByteArrayView bytes)
{
    // Built once, on the first call; each entry is the result of running one byte through the
    // eight shift steps, so the loop below can take a whole byte at a time.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> entries{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes) c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone, while the checksum covers the type and the data but not the
// length. An empty chunk such as IEND therefore has length 0 and still a checksum over its four
// letters.
QByteArray chunk(const char* type, const QByteArray& data)
{
    const QByteArray body = QByteArray(type) + data;
    return bigEndian(quint32(data.size())) + body + bigEndian(crc32(body));
}

QByteArray zlib(const QByteArray& raw)
{
    return qCompress(raw).mid(4); // qCompress puts the length in front of a plain zlib stream
}

using Sample = std::function<int(int x, int y, int channel)>;

// The extra chunks are complete, as made by chunk(), and are written in list order; a palette has
// to come before its transparency. A sample may return any number, as only its lowest bits, as
// many as the depth, are used.
struct Picture {
    const char* name;
    int width;
    int height;
    int depth;
    int colourType; // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    bool interlaced;
    Sample sample;
    QList<QByteArray> chunks; // between the header and the pixels
};

int channels(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// One scanline of the pixels at x = first, first + step, ... with the "none" filter in front.
QByteArray scanline(const Picture& picture, int y, int first, int step)
{
    QByteArray line(1, '\0');
    int bits = 0;
    int filled = 0;
    for (int x = first; x < picture.width; x += step) {
        for (int c = 0; c < channels(picture.colourType); ++c) {
            const int value = picture.sample(x, y, c) & ((1 << picture.depth) - 1);
            if (picture.depth == 16) {
                line += char(value >> 8);
                line += char(value & 0xff);
            } else if (picture.depth == 8) {
                line += char(value);
            } else {
                // Samples narrower than a byte are packed with the first pixel in the highest
                // bits: 1, 2, 3, 0 at 2 bits each give 01101100. The depths 1, 2 and 4 divide 8,
                // so a byte is filled exactly.
                bits = (bits << picture.depth) | value;
                filled += picture.depth;
                if (filled == 8) {
                    line += char(bits);
                    bits = filled = 0;
                }
            }
        }
    }
    // A row ends on a whole byte, its last bits moved to the top: 37 pixels at 1 bit make four
    // bytes and 5 bits, which are shifted up by 3.
    if (filled > 0) line += char(bits << (8 - filled));
    return line;
}

QByteArray rawPixels(const Picture& picture)
{
    QByteArray raw;
    if (!picture.interlaced) {
        for (int y = 0; y < picture.height; ++y) raw += scanline(picture, y, 0, 1);
        return raw;
    }
    // The seven passes of PNG's interlacing, each a grid given by its first pixel and its steps.
    // Their order is part of the format, as nothing in the stream names the pass a row belongs to.
    struct Pass {
        int x0, y0, dx, dy;
    };
    for (const Pass pass : {Pass{0, 0, 8, 8}, Pass{4, 0, 8, 8}, Pass{0, 4, 4, 8}, Pass{2, 0, 4, 4}, Pass{0, 2, 2, 4},
                            Pass{1, 0, 2, 2}, Pass{0, 1, 1, 2}}) {
        // A pass without columns has no scanlines, not even their filter bytes. In the 3x2 picture
        // the second pass starts at x = 4 and is left out; passes that start below the last row
        // are skipped by the loop itself.
        if (pass.x0 >= picture.width) continue;
        for (int y = pass.y0; y < picture.height; y += pass.dy) raw += scanline(picture, y, pass.x0, pass.dx);
    }
    return raw;
}

QByteArray header(const Picture& picture)
{
    // Thirteen bytes: width, height, depth, colour type, then compression and filter method, for
    // which PNG defines the value 0, and the interlacing.
    return bigEndian(quint32(picture.width)) + bigEndian(quint32(picture.height)) + char(picture.depth) + char(picture.colourType)
           + char(0) + char(0) + char(picture.interlaced ? 1 : 0);
}

QByteArray png(const Picture& picture)
{
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    file += chunk("IHDR", header(picture));
    for (const QByteArray& extra : picture.chunks) file += extra;
    return file + chunk("IDAT", zlib(rawPixels(picture))) + chunk("IEND", {});
}

// Scatters neighbouring pixels over the whole range but gives the same value on every run. The
// product wraps in 32 bits, and after the shift 19 bits are left, enough for a 16-bit sample.
int spread(int x, int y, int channel)
{
    return int((quint32(x * 7 + y * 13 + channel * 29 + 5) * 2654435761u) >> 13);
}

QByteArray palette(int entries)
{
    QByteArray colours;
    // The values wrap at 256, so entry 7 has red 259 - 256 = 3. The first byte is made a
    // QByteArray because adding plain chars would sum them as numbers.
    for (int i = 0; i < entries; ++i) colours += QByteArray(1, char(i * 37)) + char(255 - i * 11) + char(i * 91);
    return chunk("PLTE", colours);
}

QByteArray transparency(int entries)
{
    QByteArray alphas;
    // A ramp from 0 to 255 over the entries, in steps of 17 for 16 of them; the max() avoids
    // dividing by zero for a single one. A list shorter than the palette leaves the remaining
    // colours opaque.
    for (int i = 0; i < entries; ++i) alphas += char(i * 255 / std::max(1, entries - 1));
    return chunk("tRNS", alphas);
}

QByteArray iccChunk(const QColorSpace& space)
{
    // Profile name, its terminating zero and the compression method, then the packed profile. The
    // length of 4 is given because the text contains zeros, at which a plain string would end.
    return chunk("iCCP", QByteArray("P3\0\0", 4) + zlib(space.iccProfile()));
}

// What Qt's own reader makes of the bytes, brought to the form every picture of the system has.
QImage qtReference(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) image.convertToColorSpace(QColorSpace::SRgb);
    return image;
}

// Reads both pictures as 32-bit pixels and walks the size of the first, so the second must be at
// least as large and neither may have a narrower format. The alpha is compared like a colour.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (const int shift : {0, 8, 16, 24}) {
                largest = std::max(largest, std::abs(int((left[x] >> shift) & 0xff) - int((right[x] >> shift) & 0xff)));
            }
        }
    }
    return largest;
}

// libpng's own reading of the file, as 8-bit B, G, R, A with the colour not multiplied by the alpha (16-bit
// channels are sRGB encoded, as the decoder reads them).
QImage libpngReading(const QByteArray& bytes)
{
    png_image read{};
    // libpng checks the version before it reads, so it has to be set first, in a structure that is
    // otherwise zero.
    read.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&read, bytes.constData(), size_t(bytes.size()))) return {};
    read.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // B, G, R, A in memory is what a little-endian machine sees as one ARGB32 pixel, so libpng can
    // write straight into the image.
    read.format = PNG_FORMAT_BGRA;
    QImage image(int(read.width), int(read.height), QImage::Format_ARGB32);
    // Finished or not, the reading frees what it holds.
    if (!png_image_finish_read(&read, nullptr, image.bits(), png_int_32(image.bytesPerLine()), nullptr)) return {};
    return image;
}

// How many pixels of the two differ in any channel.
qsizetype differingPixels(const QImage& a, const QImage& b)
{
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        // The product step is replaced by a comparison that gives 1 for two unequal pixels, so the
        // sum is their number; a pixel off in several channels counts once.
        differing += std::inner_product(left, left + a.width(), right, qsizetype(0), std::plus<>(), std::not_equal_to<>());
    }
    return differing;
}

// Goes round ImageInput, whose use of Qt's reader would hide that PngDecoder had declined a file.
// A maxPixelSize of 0 asks for the full size.
std::variant<PngDecoder::Decoded, PngDecoder::Failure> decodeDirectly(const QByteArray& bytes, int maxPixelSize = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return PngDecoder::decode(buffer, maxPixelSize);
}

} // namespace

TEST(PngDecoder, ReadsEveryKindOfPixelAsQtsReaderDoes)
{
    const Sample opaque = spread;
    const Sample keyed = [](int x, int y, int) { return ((x + y) % 3) * 100; }; // 0 is the transparent key
    const auto indexes = [](int entries) { return Sample([entries](int x, int y, int) { return (x * 3 + y) % entries; }); };
    // The key is stored as one 16-bit value per channel, whatever the depth: six bytes for RGB and
    // two for grey.
    const QByteArray rgbKey = chunk("tRNS", QByteArray(6, '\0'));
    const QByteArray greyKey = chunk("tRNS", QByteArray(2, '\0'));
    const QByteArray srgb = chunk("sRGB", QByteArray(1, '\0'));
    const QByteArray gammaOne = chunk("gAMA", bigEndian(100000));
    const QByteArray gammaDark = chunk("gAMA", bigEndian(70000));
    struct Case {
        Picture picture;
        int tolerance; // 16-bit channels reach 8 bits along another path in Qt's reader
        bool ours;     // false: left to Qt's reader
    };
    const Case cases[] = {
        {{"RGB", 37, 23, 8, 2, false, opaque, {}}, 0, true},
        {{"RGBA", 37, 23, 8, 6, false, opaque, {}}, 0, true},
        {{"RGB 16-bit", 37, 23, 16, 2, false, opaque, {}}, 1, true},
        {{"RGBA 16-bit", 37, 23, 16, 6, false, opaque, {}}, 1, true},
        {{"grey 1-bit", 37, 23, 1, 0, false, opaque, {}}, 0, true},
        {{"grey 2-bit", 37, 23, 2, 0, false, opaque, {}}, 0, true},
        {{"grey 4-bit", 37, 23, 4, 0, false, opaque, {}}, 0, true},
        {{"grey", 37, 23, 8, 0, false, opaque, {}}, 0, true},
        {{"grey 16-bit", 37, 23, 16, 0, false, opaque, {}}, 1, true},
        {{"grey and alpha", 37, 23, 8, 4, false, opaque, {}}, 0, true},
        {{"grey and alpha 16-bit", 37, 23, 16, 4, false, opaque, {}}, 1, true},
        {{"palette 1-bit", 37, 23, 1, 3, false, indexes(2), {palette(2)}}, 0, true},
        {{"palette 4-bit with alpha", 37, 23, 4, 3, false, indexes(16), {palette(16), transparency(16)}}, 0, true},
        {{"palette 8-bit, short alpha list", 37, 23, 8, 3, false, indexes(40), {palette(40), transparency(7)}}, 0, true},
        {{"RGB with a transparent colour", 37, 23, 8, 2, false, keyed, {rgbKey}}, 0, true},
        {{"grey with a transparent value", 37, 23, 8, 0, false, keyed, {greyKey}}, 0, true},
        {{"interlaced RGBA", 37, 23, 8, 6, true, opaque, {}}, 0, true},
        {{"interlaced palette 2-bit", 37, 23, 2, 3, true, indexes(4), {palette(4)}}, 0, true},
        {{"interlaced, narrower than a pass", 3, 2, 8, 2, true, opaque, {}}, 0, true},
        {{"sRGB mark", 37, 23, 8, 2, false, opaque, {srgb}}, 0, true},
        {{"sRGB mark beside a gamma", 37, 23, 8, 2, false, opaque, {srgb, gammaOne}}, 0, true},
        {{"Display P3 profile", 37, 23, 8, 6, false, opaque, {iccChunk(QColorSpace(QColorSpace::DisplayP3))}}, 0, true},
        {{"bare gamma", 37, 23, 8, 2, false, opaque, {gammaDark}}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture.name);
        const QByteArray bytes = png(c.picture);
        const QImage reference = qtReference(bytes);
        ASSERT_FALSE(reference.isNull());
        EXPECT_EQ(std::holds_alternative<PngDecoder::Decoded>(decodeDirectly(bytes)), c.ours);
        const auto image = ImageInput::decode(bytes);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(c.picture.width, c.picture.height));
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
        EXPECT_LE(largestDifference(*image, reference), c.tolerance);
    }
}

// Every colour type at 8 and 16 bits, with every alpha level, pixel for pixel as libpng itself reads it, both
// premultiplied and straight; straight, written again and read back it has every level it had. The grey and
// alpha picture also marked as ImageMagick marks it.
TEST(PngDecoder, ReadsEveryColourTypeAsLibpngDoes)
{
    const auto indexes = [](int entries) { return Sample([entries](int x, int y, int) { return (x * 3 + y) % entries; }); };
    // The gamma is stored times 100000, so this is 0.45455, or 1/2.2; the other chunk lists x and
    // y of the white point, red, green and blue.
    const QByteArray srgbMarks = chunk("gAMA", bigEndian(45455))
                                 + chunk("cHRM", bigEndian(31270) + bigEndian(32900) + bigEndian(64000) + bigEndian(33000)
                                                     + bigEndian(30000) + bigEndian(60000) + bigEndian(15000) + bigEndian(6000));
    const Picture pictures[] = {
        {"grey", 160, 120, 8, 0, false, spread, {}},
        {"grey 16-bit", 160, 120, 16, 0, false, spread, {}},
        {"grey and alpha", 160, 120, 8, 4, false, spread, {}},
        {"grey and alpha 16-bit", 160, 120, 16, 4, false, spread, {}},
        {"grey and alpha, marked as sRGB by a gamma", 160, 120, 8, 4, false, spread, {srgbMarks}},
        {"grey and alpha 16-bit, marked as sRGB by a gamma", 160, 120, 16, 4, false, spread, {srgbMarks}},
        {"RGB", 160, 120, 8, 2, false, spread, {}},
        {"RGB 16-bit", 160, 120, 16, 2, false, spread, {}},
        {"RGBA", 160, 120, 8, 6, false, spread, {}},
        {"RGBA 16-bit", 160, 120, 16, 6, false, spread, {}},
        {"palette", 160, 120, 8, 3, false, indexes(40), {palette(40), transparency(40)}},
    };
    for (const Picture& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QByteArray bytes = png(picture);
        const QImage reference = libpngReading(bytes);
        ASSERT_FALSE(reference.isNull());
        const QImage premultiplied = reference.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto decoded = decodeDirectly(bytes);
        ASSERT_TRUE(std::holds_alternative<PngDecoder::Decoded>(decoded));
        const QImage& image = std::get<PngDecoder::Decoded>(decoded).image;
        ASSERT_EQ(image.size(), reference.size());
        EXPECT_EQ(differingPixels(image, premultiplied), 0) << "largest difference " << largestDifference(image, premultiplied);

        const std::optional<QImage> straight = ImageInput::decode(bytes, 0, ImageInput::Alpha::straight);
        ASSERT_TRUE(straight);
        EXPECT_EQ(differingPixels(*straight, reference), 0) << "largest difference " << largestDifference(*straight, reference);
        // Only straight pixels can make this round trip without loss: premultiplied at alpha 1, a
        // channel has just the values 0 and 1 left.
        const QImage again = libpngReading(std::get<QByteArray>(PngEncoder::encode(*straight)));
        EXPECT_EQ(differingPixels(again, reference), 0) << "largest difference " << largestDifference(again, reference);
    }
}

TEST(PngDecoder, AGammaOfOneOverTwoPointTwoWithSrgbPrimariesKeepsTheStoredPixels)
{
    // How ImageMagick and many other writers mark an sRGB picture.
    const auto primaries = [](std::array<quint32, 8> xy) {
        QByteArray data;
        for (const quint32 value : xy) data += bigEndian(value);
        return chunk("cHRM", data);
    };
    const QByteArray srgbPrimaries = primaries({31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000});
    const QByteArray widePrimaries = primaries({31270, 32900, 64000, 33000, 21000, 71000, 15000, 6000});
    const QByteArray gamma = chunk("gAMA", bigEndian(45455));
    // The same pixels without any mark are the measure: kept means equal to these, converted means
    // different.
    const std::optional<QImage> unmarked = ImageInput::decode(png({"unmarked", 64, 48, 8, 2, false, spread, {}}));
    ASSERT_TRUE(unmarked);
    const struct {
        Picture picture;
        bool kept;
    } cases[] = {
        {{"gamma and sRGB primaries", 64, 48, 8, 2, false, spread, {gamma, srgbPrimaries}}, true},
        {{"gamma alone", 64, 48, 8, 2, false, spread, {gamma}}, true},
        {{"gamma and wider primaries", 64, 48, 8, 2, false, spread, {gamma, widePrimaries}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture.name);
        const std::optional<QImage> image = ImageInput::decode(png(c.picture));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
        if (c.kept) {
            EXPECT_EQ(largestDifference(*image, *unmarked), 0);
        } else {
            EXPECT_GT(largestDifference(*image, *unmarked), 0) << "other primaries are converted to sRGB";
        }
    }
}

TEST(PngDecoder, KeepsResolutionOffsetAndText)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    picture.setDotsPerMeterX(5669);
    picture.setDotsPerMeterY(2835);
    picture.setOffset(QPoint(12, -7));
    picture.setText(QStringLiteral("Title"), QStringLiteral("Quarterly figures"));
    // The dash lies outside Latin-1, so this text does not fit PNG's plain text chunk.
    picture.setText(QStringLiteral("Comment"), QStringLiteral("Grüße aus Köln — ein längerer Text, der gepackt wird."));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(picture));

    ASSERT_TRUE(std::holds_alternative<PngDecoder::Decoded>(decodeDirectly(bytes)));
    const auto image = ImageInput::decode(bytes);
    ASSERT_TRUE(image);
    const QImage reference = qtReference(bytes);
    EXPECT_EQ(image->dotsPerMeterX(), reference.dotsPerMeterX());
    EXPECT_EQ(image->dotsPerMeterY(), reference.dotsPerMeterY());
    EXPECT_EQ(image->offset(), QPoint(12, -7));
    EXPECT_EQ(image->textKeys(), reference.textKeys());
    for (const QString& key : reference.textKeys()) EXPECT_EQ(image->text(key), reference.text(key)) << qPrintable(key);
    EXPECT_EQ(largestDifference(*image, reference), 0);
}

TEST(PngDecoder, ReducesALargePictureAsItReadsIt)
{
    // Soft gradients, more transparent towards the top: a reduced read must look like the whole picture
    // scaled down, colours in their channels and weighted by their alpha.
    const Sample soft = [](int x, int y, int channel) {
        // Each divisor is the largest value of its coordinate, so the colours run over the full 0
        // to 255 and the alpha from 40 in the top row to 255 in the bottom one.
        switch (channel) {
        case 0: return x * 255 / 1002;
        case 1: return y * 255 / 596;
        case 2: return 255 - (x + y) * 255 / 1598;
        default: return 40 + y * 215 / 596;
        }
    };
    const Picture picture{"large", 1003, 597, 8, 6, false, soft, {}};
    const QByteArray bytes = png(picture);

    const auto reduced = decodeDirectly(bytes, 100);
    ASSERT_TRUE(std::holds_alternative<PngDecoder::Decoded>(reduced));
    EXPECT_EQ(std::get<PngDecoder::Decoded>(reduced).image.size(), QSize(101, 60)) << "reduced by a whole factor of 10, edges rounded up";
    EXPECT_EQ(std::get<PngDecoder::Decoded>(reduced).stored, QSize(1003, 597));

    // ImageInput brings the picture the rest of the way, from 101 pixels wide to the limit of 100.
    // The tolerance below allows for reducing in two steps where the reference is scaled once.
    const auto image = ImageInput::decode(bytes, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(100, 60));
    const QImage reference = qtReference(bytes).scaled(100, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LE(largestDifference(*image, reference), 3);
}

TEST(PngDecoder, RefusesADamagedFileWithOneReason)
{
    const Picture picture{"RGB", 64, 48, 8, 2, false, spread, {}};
    const QByteArray good = png(picture);
    // Position of the chunk's type; its length field begins 4 bytes earlier and its data 4 bytes
    // later.
    const qsizetype pixels = good.indexOf("IDAT");
    QByteArray badChecksum = good;
    // Byte 16 of the data changes while the stored checksum stays.
    badChecksum[pixels + 20] = char(badChecksum[pixels + 20] ^ 0x55);
    QByteArray garbledStream = good;
    const QByteArray garbage = chunk("IDAT", QByteArray(300, 'x'));
    // Replaces everything from the length of IDAT up to the last 12 bytes, the empty IEND chunk.
    // The new chunk has a correct checksum, so only unpacking can find the damage.
    garbledStream.replace(pixels - 4, good.size() - 12 - (pixels - 4), garbage);
    QByteArray zeroWidth = good;
    // The width stands at byte 16, after the 8 bytes of signature, the length and the type. The
    // checksum is made anew over the 17 bytes of type and header data from byte 12 and stored
    // behind them at 29, so the zero width is the only thing wrong.
    zeroWidth.replace(16, 4, bigEndian(0));
    const quint32 headerCrc = crc32(QByteArrayView(zeroWidth).sliced(12, 17));
    zeroWidth.replace(29, 4, bigEndian(headerCrc));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"cut short inside the pixels", good.left(pixels + 40)},
        {"pixel data with a wrong checksum", badChecksum},
        {"pixel data that is no compressed stream", garbledStream},
        {"a width of zero", zeroWidth},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ImageInput::decode(c.bytes));
        const QString path = folder.filePath(QStringLiteral("damaged.png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closed before it is read, so that all bytes have reached the file.
        file.close();
        EXPECT_FALSE(ImageInput::read(path));
        EXPECT_EQ(ImageInput::unreadableReason(QFile::encodeName(path)), QStringLiteral("it is damaged or not a supported image"));
    }

    // Pixels complete but the end marker missing: the picture is all there and is read.
    const auto unended = ImageInput::decode(good.left(good.size() - 12));
    ASSERT_TRUE(unended);
    EXPECT_EQ(largestDifference(*unended, qtReference(good)), 0);
}
