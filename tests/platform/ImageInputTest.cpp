/*
 * Feeds the picture reader files built in memory or in a temporary folder and checks size,
 * orientation, pixel format and colours of what comes back. The fixtures are mostly a red and blue
 * picture run through an encoder, with an orientation tag spliced in where needed. Input that
 * cannot be read has to give an empty result, not a blank picture.
 */
#include "platform/ImageInput.h"
#include "support/HeicFixture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Left half red, right half blue: orientation and mirroring show in where the colours end up.
QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The temporary painter is gone at the end of the statement, so painting has finished before
    // the image is returned. Subtracting width / 2 gives the odd column to the blue side.
    QPainter(&image).fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A JPEG with an EXIF orientation tag (6: the stored picture must be turned 90° clockwise to show).
QByteArray jpegWithOrientation(const QImage& image, quint16 orientation)
{
    // The lengths are passed explicitly because the data contains zero bytes, which would
    // otherwise end the string. "MM" declares big-endian order, so the orientation below is
    // written high byte first.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                        // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);     // Orientation, SHORT, count 1
    tiff += char(orientation >> 8);
    tiff += char(orientation & 0xff);
    tiff += QByteArray("\0\0\0\0\0\0", 6);                 // padding, no next directory
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 bytes of payload
    // give 34.
    const quint16 length = quint16(payload.size() + 2);
    segment += char(length >> 8);
    segment += char(length & 0xff);
    segment += payload;
    QByteArray jpeg = encoded(image, "jpeg");
    // The segment goes right behind the two-byte start-of-image marker, ahead of the encoder's own
    // segments.
    return jpeg.insert(2, segment);
}

// Two 1 × 1 frames, red then blue.
QByteArray twoFrameGif()
{
    QByteArray gif("GIF89a\x01\0\x01\0\x80\0\0", 13);
    gif += QByteArray("\xff\0\0\0\0\xff", 6);                        // colours: red, blue
    for (const char* pixels : {"\x02\x02\x44\x01\0", "\x02\x02\x4c\x01\0"}) {
        gif += QByteArray("\x21\xf9\x04\0\x0a\0\0\0", 8);            // 0.1 s per frame
        gif += QByteArray("\x2c\0\0\0\0\x01\0\x01\0\0", 10);
        // Five bytes are named because the last is a zero, which a plain C string would lose.
        gif += QByteArray(pixels, 5);
    }
    return gif + ';';
}

// The tolerance of 24 per channel allows for lossy formats, which do not give back pure red or
// blue.
void expectColour(const QImage& image, QPoint at, QColor expected)
{
    const QColor actual = image.pixelColor(at);
    EXPECT_NEAR(actual.red(), expected.red(), 24) << at.x() << "," << at.y();
    EXPECT_NEAR(actual.green(), expected.green(), 24) << at.x() << "," << at.y();
    EXPECT_NEAR(actual.blue(), expected.blue(), 24) << at.x() << "," << at.y();
}

} // namespace

TEST(ImageInput, ReadsEachFormatAsPremultipliedSrgb)
{
    for (const char* format : {"png", "jpeg", "tiff", "bmp"}) {
        SCOPED_TRACE(format);
        const auto image = ImageInput::decode(encoded(halves(40, 20), format));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), QSize(40, 20));
        EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(image->colorSpace(), QColorSpace(QColorSpace::SRgb));
        // Both samples lie well away from the colour edge at x = 20, where JPEG blends the two
        // halves.
        expectColour(*image, {5, 10}, Qt::red);
        expectColour(*image, {35, 10}, Qt::blue);
    }
}

TEST(ImageInput, AppliesTheStoredOrientation)
{
    // Stored 40 × 20 with red on the left; turned clockwise, red is on top.
    const QByteArray turned = jpegWithOrientation(halves(40, 20), 6);
    EXPECT_EQ(ImageInput::headerSize(turned), QSize(20, 40)) << "the header's size is the upright one";
    const auto jpeg = ImageInput::decode(turned);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), QSize(20, 40));
    expectColour(*jpeg, {10, 5}, Qt::red);
    expectColour(*jpeg, {10, 35}, Qt::blue);

    const auto bytes = test::heicWithOrientation(halves(64, 32), heif_orientation_rotate_90_cw);
    // The skip comes after the JPEG checks, so those run even where no HEIC fixture can be made.
    if (!bytes) GTEST_SKIP() << "no HEVC encoder to make the fixture";
    EXPECT_EQ(ImageInput::headerSize(*bytes), QSize(32, 64));
    const auto heic = ImageInput::decode(*bytes);
    ASSERT_TRUE(heic);
    EXPECT_EQ(heic->size(), QSize(32, 64));
    expectColour(*heic, {16, 8}, Qt::red);
    expectColour(*heic, {16, 56}, Qt::blue);
}

TEST(ImageInput, TakesTheFirstFrame)
{
    const auto image = ImageInput::decode(twoFrameGif());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(1, 1));
    EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::red));
}

// The limit applies to the longer side and the other follows in proportion: 1000 × 760 / 3000 =
// 253.3, read as 253. A picture already within the limit is not enlarged, and 0 means no limit.
TEST(ImageInput, ScalesDownToTheLongerSideOnly)
{
    QTemporaryDir folder;
    struct Case {
        QSize stored;
        int max;
        QSize read;
    };
    for (const Case& c : {Case{{3000, 1000}, 760, {760, 253}}, Case{{1000, 3000}, 760, {253, 760}},
                          Case{{300, 200}, 760, {300, 200}}, Case{{3000, 1000}, 0, {3000, 1000}}}) {
        for (const char* format : {"png", "jpeg"}) {
            const QString path = folder.filePath(QStringLiteral("picture.") + QLatin1String(format));
            ASSERT_TRUE(halves(c.stored.width(), c.stored.height()).save(path, format));
            const auto image = ImageInput::read(path, c.max);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size(), c.read) << format;
        }
    }
}

TEST(ImageInput, RefusesWhatIsNotAPicture)
{
    EXPECT_FALSE(ImageInput::decode(QByteArray()));
    EXPECT_FALSE(ImageInput::decode(QByteArray("plain words, not a picture")));
    EXPECT_EQ(ImageInput::headerSize(QByteArray("plain words, not a picture")), std::nullopt);
    // The first 60 bytes still hold a valid PNG signature and header, so this is refused for its
    // missing pixel data.
    EXPECT_FALSE(ImageInput::decode(encoded(halves(40, 20), "png").left(60)));
    EXPECT_FALSE(ImageInput::read(QStringLiteral("/nonexistent/picture.png")));
}

TEST(ImageInput, ReadsPicturesBeyondQtsDefaultAllocationLimit)
{
    // Has to come before the decoding, which needs 6000 × 6000 × 4 = 144,000,000 bytes.
    ImageInput::raiseAllocationLimit();
    QImage large(6000, 6000, QImage::Format_RGB32); // 144 MB once decoded
    large.fill(Qt::darkCyan);
    const QByteArray png = encoded(large, "png");
    // Frees the source's pixels so that two pictures of this size are not held at once.
    large = QImage();
    const auto image = ImageInput::decode(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(6000, 6000));
}
