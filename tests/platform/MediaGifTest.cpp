/*
 * Checks an animated GIF writer at two levels: byte patterns searched for in the encoded output,
 * and pictures and delays read back through Qt's own GIF reader. The tests add frames with a delay
 * in hundredths of a second and call finish() before looking at the output, except the one that
 * drops a writer unfinished. Most of them run with both a palette per frame and one global
 * palette, since the same promises hold for either. Folder listings include hidden files, so a
 * temporary file left behind fails them too.
 */
#include "platform/PlatformError.h"
#include "platform/media/GifWriter.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

// A picture no palette of 256 colours can hold exactly, with a plain block to check colours against.
QImage gifPattern(QSize size, int shift)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb((x + shift) % 256, (y * 3) % 256, (x * y + shift) % 256));
    }
    // Drawn over the pattern, so the block does not move with the shift: red for shift 0, green
    // for any other.
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) image.setPixel(x, y, shift ? qRgb(122, 240, 189) : qRgb(200, 30, 40));
    }
    return image;
}

TEST(MediaGif, LoopsForeverWithEachFramesDelay)
{
    QTemporaryDir dir;
    const int delays[] = {10, 7, 2, 150};
    for (const auto palette : {GifWriter::Palette::PerFrame, GifWriter::Palette::Global}) {
        const QString path = dir.filePath(palette == GifWriter::Palette::Global ? QStringLiteral("global.gif") : QStringLiteral("local.gif"));
        {
            GifWriter writer(path, QSize(301, 203), palette);
            for (int i = 0; i < 4; ++i) writer.addFrame(gifPattern(QSize(301, 203), i * 40), delays[i]);
            writer.finish();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.startsWith("GIF89a"));
        // The explicit length of 19 matters: a plain string would end at the first zero byte, and
        // the loop count would go unchecked.
        EXPECT_TRUE(bytes.contains(QByteArray("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19))); // loop count 0
        int from = 0;
        for (const int delay : delays) {
            // The delay is stored low byte first: 150 becomes 0x96 0x00. The flags byte 0x04 means
            // the frame stays in place under the next one.
            const QByteArray control = QByteArray("\x21\xF9\x04\x04", 4) + char(delay & 0xff) + char(delay >> 8);
            from = bytes.indexOf(control, from);
            EXPECT_GE(from, 0) << delay;
            // Searching on from past the last match makes the delays appear in frame order, not
            // merely somewhere in the file.
            ++from;
        }
        EXPECT_TRUE(bytes.endsWith(";"));

        QImageReader reader(path);
        EXPECT_EQ(reader.imageCount(), 4);
        EXPECT_EQ(reader.loopCount(), -1); // forever
        for (int i = 0; i < 4; ++i) {
            const QImage frame = reader.read();
            ASSERT_FALSE(frame.isNull()) << i;
            EXPECT_EQ(frame.size(), QSize(301, 203));
            // The reader counts in milliseconds, so a delay of 7 reads back as 70.
            EXPECT_EQ(reader.nextImageDelay(), delays[i] * 10) << i;
            // Dithering mixes palette entries: the block's mean colour is what it keeps.
            int sum[3] = {};
            for (int y = 0; y < 20; ++y) {
                for (int x = 0; x < 20; ++x) {
                    const QRgb pixel = frame.pixel(x, y);
                    sum[0] += qRed(pixel);
                    sum[1] += qGreen(pixel);
                    sum[2] += qBlue(pixel);
                }
            }
            // 400 is the block's 20 × 20 pixels.
            const QColor block(sum[0] / 400, sum[1] / 400, sum[2] / 400);
            // Frame i was drawn with shift i * 40, so only frame 0 has the red block.
            const QColor expected = i ? QColor(122, 240, 189) : QColor(200, 30, 40);
            EXPECT_NEAR(block.red(), expected.red(), 12) << i;
            EXPECT_NEAR(block.green(), expected.green(), 12) << i;
            EXPECT_NEAR(block.blue(), expected.blue(), 12) << i;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(MediaGif, UnfinishedWritersLeaveNothing)
{
    QTemporaryDir dir;
    {
        GifWriter writer(dir.filePath(QStringLiteral("gone.gif")), QSize(16, 16));
        writer.addFrame(gifPattern(QSize(16, 16), 0), 5);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // GIF holds a width in 16 bits, at most 65535, so 70000 is refused on construction.
    EXPECT_THROW(GifWriter(dir.filePath(QStringLiteral("huge.gif")), QSize(70000, 10)), PlatformError);
}

TEST(MediaGif, InMemoryGivesTheFileBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file.gif"));
    // Old contents must be replaced, not appended to; the second palette's pass starts with the
    // first one's bytes still here.
    QByteArray bytes("left over");
    for (const auto palette : {GifWriter::Palette::PerFrame, GifWriter::Palette::Global}) {
        GifWriter toFile(path, QSize(64, 48), palette);
        GifWriter toMemory(bytes, QSize(64, 48), palette);
        for (int i = 0; i < 2; ++i) {
            toFile.addFrame(gifPattern(QSize(64, 48), i * 90), 30);
            toMemory.addFrame(gifPattern(QSize(64, 48), i * 90), 30);
        }
        toFile.finish();
        toMemory.finish();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(bytes, file.readAll());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("file.gif")});
}

TEST(MediaGif, LaterFramesStoreOnlyWhatChanged)
{
    // Few colours, so every frame decodes exactly.
    QImage first(120, 80, QImage::Format_RGB32);
    first.fill(qRgb(240, 240, 240));
    for (int x = 0; x < 120; x += 10) first.setPixel(x, 5, qRgb(20, 20, 200));
    QImage second = first.copy();
    // Covers x 40 to 59 and y 30 to 39, clear of the dots on row 5: the 20 × 10 block at (40, 30)
    // expected below.
    for (int y = 30; y < 40; ++y) {
        for (int x = 40; x < 60; ++x) second.setPixel(x, y, qRgb(200, 30, 40));
    }
    const QImage frames[] = {first, second, second, first};
    // Descriptor of a frame at (x, y) of w × h: the changed block, a single pixel for no change, the block again.
    const auto descriptor = [](int x, int y, int w, int h) {
        QByteArray bytes(1, char(0x2C));
        // Each value takes two bytes, low byte first: 120 is 0x78 0x00.
        for (const int value : {x, y, w, h}) bytes += QByteArray(1, char(value & 0xff)) + char(value >> 8);
        return bytes;
    };
    for (const auto palette : {GifWriter::Palette::PerFrame, GifWriter::Palette::Global}) {
        QByteArray bytes;
        GifWriter writer(bytes, first.size(), palette);
        for (const QImage& frame : frames) writer.addFrame(frame, 10);
        writer.finish();
        EXPECT_TRUE(bytes.contains(descriptor(0, 0, 120, 80)));
        // Once when the block appears and once when the last frame takes it away again.
        EXPECT_EQ(bytes.count(descriptor(40, 30, 20, 10)), 2);
        EXPECT_TRUE(bytes.contains(descriptor(0, 0, 1, 1)));

        QBuffer buffer(&bytes);
        QImageReader reader(&buffer, "gif");
        for (const QImage& expected : frames) {
            // Images in different formats never compare equal, so the decoded one is brought to
            // the format of the originals.
            const QImage decoded = reader.read().convertToFormat(QImage::Format_RGB32);
            EXPECT_EQ(decoded, expected);
        }
    }
}

} // namespace
} // namespace vesk::media
