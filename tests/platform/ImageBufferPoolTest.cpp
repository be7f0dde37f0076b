// Reused memory for the pictures of a recording's grabs.
#include "platform/screen/ImageBufferPool.h"

#include <gtest/gtest.h>

using namespace vesk;

TEST(ImageBufferPool, MemoryComesBackOnlyWhenTheLastCopyOfItsPictureGoes)
{
    const auto pool = ImageBufferPool::create(4);
    const QSize size(64, 32);
    QImage first = pool->image(size, QImage::Format_RGB32);
    ASSERT_EQ(first.size(), size);
    const uchar* memory = first.constBits();
    first.fill(Qt::red);
    QImage copy = first;
    first = QImage();

    // A copy still shows it: it is not handed out.
    QImage second = pool->image(size, QImage::Format_RGB32);
    EXPECT_NE(second.constBits(), memory);
    second.fill(Qt::blue);
    EXPECT_EQ(copy.pixelColor(10, 10), QColor(Qt::red));

    copy = QImage();
    const QImage third = pool->image(size, QImage::Format_RGB32);
    EXPECT_EQ(third.constBits(), memory);
}

TEST(ImageBufferPool, PicturesOfAnotherSizeOrOutlivingThePoolKeepAllTheirMemory)
{
    auto pool = ImageBufferPool::create(2);
    pool->image(QSize(8, 4), QImage::Format_RGB32);
    // A recorded window that grew: no smaller buffer is handed out for it (the sanitizers see an overrun).
    QImage larger = pool->image(QSize(100, 50), QImage::Format_RGB32);
    ASSERT_EQ(larger.size(), QSize(100, 50));
    ASSERT_EQ(larger.bytesPerLine(), 400);
    larger.fill(Qt::green);
    EXPECT_EQ(larger.pixelColor(99, 49), QColor(Qt::green));

    // The recording ended while the encoder still holds a frame.
    pool.reset();
    larger.fill(Qt::yellow);
    EXPECT_EQ(larger.pixelColor(0, 0), QColor(Qt::yellow));
}

TEST(ImageBufferPool, MemoryPreparedOnThePoolsThreadIsHandedOutAndEndsWithThePool)
{
    auto pool = ImageBufferPool::create(3);
    const QSize size(640, 360);
    QImage held = pool->image(size, QImage::Format_RGB32);
    held.fill(Qt::red);
    pool->prepareAhead(size, 3);
    // Taken while the pool's thread may still be preparing: each picture has memory of its own.
    QImage first = pool->image(size, QImage::Format_RGB32);
    QImage second = pool->image(size, QImage::Format_RGB32);
    EXPECT_NE(first.constBits(), second.constBits());
    EXPECT_NE(first.constBits(), held.constBits());
    first.fill(Qt::green);
    second.fill(Qt::blue);
    EXPECT_EQ(first.pixelColor(639, 359), QColor(Qt::green));

    // Asked again and gone at once: the pool's thread ends with it, and a picture it handed out keeps its memory.
    pool->prepareAhead(size, 3);
    pool.reset();
    EXPECT_EQ(held.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(second.pixelColor(639, 359), QColor(Qt::blue));
}
