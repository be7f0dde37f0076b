/*
 * Checks that an overlay's stored bytes decode only when they are a picture of exactly the
 * recorded width and height, and that the cache of decoded pictures evicts by entry count as well
 * as by total bytes.
 */
#include "EditorFixtures.h"

#include "editor/document/OverlayPictureCache.h"
#include "editor/tools/OverlayImages.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::testing;

TEST(OverlayImages, DecodesOnlyPicturesOfTheirStoredSize)
{
    const QByteArray png = pngBytes(solidImage(30, 20, Qt::blue));
    struct Case {
        qint64 width;
        qint64 height;
        QByteArray bytes;
        bool decodes;
    };
    // The second row swaps the sides, so the pixel count still matches but the shape does not.
    // 4001 × 4000 is 16,004,000 pixels.
    const Case cases[] = {
        {30, 20, png, true},
        {20, 30, png, false},
        {0, 20, png, false},
        {32001, 1, png, false},
        {4001, 4000, png, false}, // more than 16,000,000 pixels
        {30, 20, QByteArrayLiteral("not a picture"), false},
    };
    for (const Case& c : cases) {
        const auto picture = OverlayImages::decode(OverlayAsset{QUuid::createUuid(), c.bytes, c.width, c.height});
        EXPECT_EQ(picture.has_value(), c.decodes) << c.width << "x" << c.height;
    }
}

TEST(OverlayPictureCache, DropsTheLeastRecentlyUsedBeyondEitherLimit)
{
    OverlayPictureCache cache;
    QList<QUuid> ids;
    for (int i = 0; i < OverlayPictureCache::countLimit; ++i) {
        ids.append(QUuid::createUuid());
        cache.insert(ids.last(), solidImage(2, 2));
    }
    ASSERT_TRUE(cache.find(ids.first())); // now the most recently used
    // One entry more than the limit evicts exactly one. The lookup above refreshed the first id,
    // so the second is now the oldest and has to go.
    cache.insert(QUuid::createUuid(), solidImage(2, 2));
    EXPECT_EQ(cache.count(), OverlayPictureCache::countLimit);
    EXPECT_TRUE(cache.find(ids.first()));
    EXPECT_FALSE(cache.find(ids[1]));

    // 4096 × 4096 × 4 bytes is 64 MiB: two fit within 128 MiB, a third pushes the oldest out.
    OverlayPictureCache large;
    // Nothing looks these up between the inserts, so insertion order alone decides that the first
    // one leaves.
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    large.insert(a, solidImage(4096, 4096));
    large.insert(b, solidImage(4096, 4096));
    large.insert(c, solidImage(4096, 4096));
    EXPECT_FALSE(large.find(a));
    EXPECT_TRUE(large.find(b) && large.find(c));
    EXPECT_LE(large.cost(), OverlayPictureCache::costLimit);
}
