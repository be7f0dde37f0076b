/*
 * Checks that thumbnails are scaled to a bounded size, cached in memory under path and revision,
 * and evicted when the cache is full. The fixture writes real PNG files into a temporary folder
 * and waits for the store's asynchronous answer, so each test reads as a plain sequence. Most of
 * them replace or delete the file between two requests: an unchanged answer then has to come from
 * memory, a changed one from disk. The last test drives the underlying cache directly, with small
 * limits that can be followed by hand.
 */
#include "library/CostLimitedCache.h"
#include "library/ThumbnailStore.h"
#include "support/AwaitTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class ThumbnailStoreTest : public testing::Test {
protected:
    // Calling this again with the same name overwrites the file, which is how tests change a
    // picture behind the store's back.
    QString picture(const QString& name, QSize size, QColor colour = Qt::red)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(image.save(path, "png"));
        return path;
    }

    std::optional<QImage> thumbnail(const QString& path, int revision)
    {
        return test::awaitTask(store.image(path, revision));
    }

    QTemporaryDir folder;
    ThumbnailStore store;
};

} // namespace

TEST_F(ThumbnailStoreTest, BoundsTheLongerSideAndKeepsSmallPictures)
{
    struct Case {
        QSize picture, thumbnail;
    };
    // The longer side is cut to 760 and the other follows: 2000 * 760 / 3000 = 506.67, rounded to
    // 507. A picture already at 760 or below keeps its size.
    for (const Case& c : {Case{{3000, 2000}, {760, 507}}, Case{{2000, 3000}, {507, 760}}, Case{{400, 300}, {400, 300}},
                          Case{{760, 10}, {760, 10}}}) {
        const QString name = QStringLiteral("%1x%2.png").arg(c.picture.width()).arg(c.picture.height());
        const auto image = thumbnail(picture(name, c.picture), 0);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.thumbnail);
    }
}

TEST_F(ThumbnailStoreTest, ServesOneRevisionFromMemoryAndDecodesANewOne)
{
    const QString path = picture(QStringLiteral("capture.png"), {40, 30}, Qt::red);
    const auto first = thumbnail(path, 4);
    ASSERT_TRUE(first);
    picture(QStringLiteral("capture.png"), {40, 30}, Qt::blue); // the picture replaced on disk

    const auto again = thumbnail(path, 4);
    ASSERT_TRUE(again);
    // Equal cache keys mean that both images share the same pixel data, so the second request
    // decoded nothing.
    EXPECT_EQ(again->cacheKey(), first->cacheKey());
    EXPECT_EQ(again->pixelColor(0, 0), QColor(Qt::red));

    const auto revised = thumbnail(path, 5);
    ASSERT_TRUE(revised);
    EXPECT_EQ(revised->pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(thumbnail(path, 4)->cacheKey(), first->cacheKey()); // the old entry stays
}

TEST_F(ThumbnailStoreTest, ServesAPictureInsertedFromMemoryWithoutReadingTheFile)
{
    const QString path = picture(QStringLiteral("capture.png"), {40, 30}, Qt::blue);
    QImage inserted(3000, 2000, QImage::Format_RGB32);
    inserted.fill(Qt::red);
    // The file is blue and small while the inserted image is red and large, so colour and size
    // both tell which one was served. Inserting applies the same 760 bound as reading.
    store.insert(path, 0, inserted);

    const auto image = thumbnail(path, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(760, 507));
    EXPECT_EQ(image->format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(thumbnail(path, 1)->pixelColor(0, 0), QColor(Qt::blue)) << "another revision reads the file";
}

TEST_F(ThumbnailStoreTest, UnreadableFilesAreNotRememberedAsMissing)
{
    const QString path = folder.filePath(QStringLiteral("later.png"));
    // If this miss were cached, the valid picture written later under the same path and revision
    // would never appear.
    EXPECT_FALSE(thumbnail(path, 0));
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    EXPECT_FALSE(thumbnail(path, 0));
    picture(QStringLiteral("later.png"), {8, 8});
    EXPECT_TRUE(thumbnail(path, 0));
}

TEST_F(ThumbnailStoreTest, ACancelledRequestReadsNothingButStillGetsWhatIsCached)
{
    const QString path = picture(QStringLiteral("card.png"), {20, 10});
    const auto cancelled = std::make_shared<std::atomic<bool>>(true);
    // The flag is set before the request, so the file is not read even though it exists. The same
    // flag does not hold back the cached result further down.
    EXPECT_FALSE(test::awaitTask(store.image(path, 0, cancelled)));
    ASSERT_TRUE(thumbnail(path, 0));
    EXPECT_TRUE(test::awaitTask(store.image(path, 0, cancelled)));
}

TEST_F(ThumbnailStoreTest, KeepsAtMost150Thumbnails)
{
    const QString path = picture(QStringLiteral("same.png"), {4, 4}, Qt::green);
    // The loop includes countLimit itself, so it makes one thumbnail too many and pushes out
    // revision 0.
    for (int revision = 0; revision <= ThumbnailStore::countLimit; ++revision) ASSERT_TRUE(thumbnail(path, revision));
    // With the file gone, only cached revisions can still be served.
    QFile::remove(path);
    EXPECT_FALSE(thumbnail(path, 0)); // the least recently used went first
    EXPECT_TRUE(thumbnail(path, 1));
    EXPECT_TRUE(thumbnail(path, ThumbnailStore::countLimit));
}

TEST(CostLimitedCache, EvictsLeastRecentlyUsedPastEitherLimit)
{
    CostLimitedCache<QString, int> cache(100, 3);
    cache.insert(QStringLiteral("a"), 1, 10);
    cache.insert(QStringLiteral("b"), 2, 10);
    cache.insert(QStringLiteral("c"), 3, 10);
    EXPECT_EQ(cache.object(QStringLiteral("a")), 1); // a is now the most recent
    cache.insert(QStringLiteral("d"), 4, 10);        // count limit: b goes
    EXPECT_FALSE(cache.object(QStringLiteral("b")));
    EXPECT_EQ(cache.count(), 3);

    cache.insert(QStringLiteral("e"), 5, 75); // cost 10 + 10 + 10 + 75 > 100: the oldest, c, goes
    // The cost would be 105. Dropping c, which costs 10, brings it to 95, and a survives because
    // it was looked up after c went in.
    EXPECT_EQ(cache.totalCost(), 95);
    EXPECT_EQ(cache.object(QStringLiteral("e")), 5);
    EXPECT_EQ(cache.object(QStringLiteral("d")), 4);
    EXPECT_FALSE(cache.object(QStringLiteral("c")));

    cache.insert(QStringLiteral("d"), 6, 5); // replacing keeps one entry and its new cost
    EXPECT_EQ(cache.object(QStringLiteral("d")), 6);
    EXPECT_EQ(cache.object(QStringLiteral("a")), 1);
    // The old cost of d is taken off before the new one is added: 95 - 10 + 5 = 90.
    EXPECT_EQ(cache.totalCost(), 90);

    cache.insert(QStringLiteral("huge"), 7, 1000); // larger than the whole limit: nothing can hold it
    EXPECT_FALSE(cache.object(QStringLiteral("huge")));
    // The oversized insert also costs the cache its other entries, so a, d and e are gone as well.
    EXPECT_EQ(cache.count(), 0);
}
