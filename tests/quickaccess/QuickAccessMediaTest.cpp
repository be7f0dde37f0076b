/*
 * Checks the preview loaded for a recording's tile: first through the task that load returns, then
 * through direct calls to loadRecording with a cancel flag that is already set and with a path
 * where no file exists.
 */
#include "quickaccess/QuickAccessMedia.h"
#include "support/AwaitTask.h"
#include "support/MediaFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(QuickAccessMedia, ARecordingGivesItsUprightFirstFrameWithinTheLimitAndItsDuration)
{
    QTemporaryDir folder;
    test::MediaFixture fixture;
    // The quarter turn makes 1600 × 320 into 320 × 1600, and the scale 760 / 1600 = 0.475 brings
    // that to 152 × 760.
    fixture.size = QSize(1600, 320);
    fixture.frames = 15;
    fixture.rotation = 90;
    const QString path = fixture.write(folder.filePath(QStringLiteral("turned.mp4")));
    CaptureItem item;
    item.isVideo = true;

    const QuickAccessMedia::Preview preview = test::awaitTask(QuickAccessMedia::load(item, path));
    ASSERT_TRUE(preview.picture);
    EXPECT_EQ(preview.picture->size(), QSize(152, 760)) << "turned upright and fitted inside 760 × 760";
    ASSERT_TRUE(preview.duration);
    EXPECT_NEAR(*preview.duration, 0.5, 0.05);

    // Cancelled once its frame is made: the tile is gone and wants nothing.
    const auto cancelled = std::make_shared<std::atomic<bool>>(true);
    const QuickAccessMedia::Preview dropped = QuickAccessMedia::loadRecording(path, cancelled);
    EXPECT_FALSE(dropped.picture);
    EXPECT_FALSE(dropped.duration);

    // No cancel flag goes in here, so the absent file alone accounts for the empty result.
    const QuickAccessMedia::Preview missing = QuickAccessMedia::loadRecording(folder.filePath(QStringLiteral("gone.mp4")), {});
    EXPECT_FALSE(missing.picture);
    EXPECT_FALSE(missing.duration);
}

} // namespace
} // namespace vesk
