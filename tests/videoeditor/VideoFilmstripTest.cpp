/*
 * Checks which pictures VideoFilmstrip takes from a recording, how it bounds the count and the
 * duration, and that an exception from the cancellation callback ends the call. One 8-second
 * fixture clip is written and probed once for the suite, and the tests share it through static
 * pointers without changing it.
 */
#include "library/CancellationError.h"
#include "platform/media/Asset.h"
#include "videoeditor/model/VideoFilmstrip.h"

#include "support/MediaFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vesk;

namespace {

class VideoFilmstripTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        test::MediaFixture fixture;
        fixture.frames = 240; // 8 s at 30 frames per second
        fixture.size = QSize(320, 180);
        clip = new media::Asset(media::Asset::probe(fixture.write(folder->filePath(QStringLiteral("clip.mp4")))));
    }
    static void TearDownTestSuite()
    {
        // The asset goes before the folder, whose destructor removes the file the asset was probed
        // from.
        delete clip;
        delete folder;
    }
    static inline QTemporaryDir* folder = nullptr;
    static inline media::Asset* clip = nullptr;
};

} // namespace

TEST_F(VideoFilmstripTest, TakesTheExactFramesAtTheMiddlesOfEqualStretches)
{
    const double duration = clip->duration().seconds();
    ASSERT_DOUBLE_EQ(duration, 8);
    const std::vector<VideoThumbnail> strip = VideoFilmstrip::frames(*clip, duration, 4);
    ASSERT_EQ(strip.size(), 4u);
    // Four stretches of 2 s have their middles at 1, 3, 5 and 7 s; times 30 frames per second
    // these are the indices here.
    const int expected[] = {30, 90, 150, 210};
    for (size_t i = 0; i < strip.size(); ++i) {
        EXPECT_EQ(strip[i].id, qint64(i));
        EXPECT_DOUBLE_EQ(strip[i].time, 1.0 + 2.0 * double(i));
        EXPECT_EQ(strip[i].image.size(), QSize(160, 90)); // fits the 160-pixel box, proportions kept
        EXPECT_EQ(test::MediaFixture::indexOf(strip[i].image.scaled(320, 180)), expected[i]) << i;
    }
}

TEST_F(VideoFilmstripTest, CountIsClampedAndAnUnusableDurationGivesNothing)
{
    EXPECT_EQ(VideoFilmstrip::frames(*clip, 8, 0).size(), 1u);
    EXPECT_EQ(VideoFilmstrip::frames(*clip, 8, -3).size(), 1u);
    EXPECT_EQ(VideoFilmstrip::frames(*clip, 8, 40).size(), 16u);
    for (double duration : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_TRUE(VideoFilmstrip::frames(*clip, duration, 12).empty()) << duration;
}

TEST_F(VideoFilmstripTest, CancellationEndsTheWholeCall)
{
    int checks = 0;
    const std::function<void()> cancelLater = [&checks] {
        // Four checks return and the fifth throws, so a strip cut short must not come back in
        // place of the exception.
        if (++checks == 5) throw CancellationError();
    };
    EXPECT_THROW(VideoFilmstrip::frames(*clip, 8, 12, cancelLater), CancellationError);
}
