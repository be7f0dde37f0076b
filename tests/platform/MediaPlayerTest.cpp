#include "platform/media/ManualClock.h"
#include "platform/media/Player.h"
#include "support/Eventually.h"
#include "support/MediaFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <random>

namespace vesk::media {
namespace {

using test::eventually;
using test::MediaFixture;

// A five-second 30 fps clip and a player stepped by hand, recording every picture it shows.
class MediaPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFixture fixture;
        fixture.frames = 150;
        path = fixture.write(dir.filePath(QStringLiteral("clip.mp4")));
        QObject::connect(&player, &Player::frameChanged, [this] {
            shown.push_back(player.currentFrame().isNull() ? -1 : MediaFixture::indexOf(player.currentFrame()));
        });
        QObject::connect(&player, &Player::playedToEnd, [this] { ++ends; });
    }

    // Seeks and waits for the completion; returns whether it finished.
    bool seekTo(double seconds)
    {
        std::optional<bool> result;
        player.seek(Time::fromSeconds(seconds, 60000), [&result](bool finished) { result = finished; });
        EXPECT_TRUE(eventually([&] { return result.has_value(); }));
        return result.value_or(false);
    }

    // Plays from the current time to the end, one frame of clock at a time, waiting for each picture.
    void playFrameByFrame()
    {
        player.play();
        while (player.rate() > 0) {
            const size_t before = shown.size();
            clock->advance(Time(1, 30));
            ASSERT_TRUE(eventually([&] { return shown.size() > before || player.rate() == 0; }));
        }
    }

    QTemporaryDir dir;
    QString path;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Player player{clock};
    std::vector<int> shown;
    int ends = 0;
};

std::vector<int> range(int first, int last)
{
    std::vector<int> indices;
    for (int i = first; i <= last; ++i) indices.push_back(i);
    return indices;
}

TEST_F(MediaPlayer, ExactSeekShowsThePictureCoveringTheTime)
{
    player.replaceCurrentItem(std::make_shared<PlayerItem>(path));
    ASSERT_TRUE(eventually([&] { return !shown.empty(); }));
    EXPECT_EQ(shown.back(), 0);
    struct Case {
        double seconds;
        int frame;
        double time;
    };
    const Case cases[] = {{1.51, 45, 1.51}, {0, 0, 0}, {2.0, 60, 2.0}, {1.0 / 30 - 1e-4, 0, 1.0 / 30 - 1e-4},
                          {4.99, 149, 4.99}, {9, 149, 5}, {-1, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        ASSERT_TRUE(seekTo(c.seconds));
        EXPECT_EQ(MediaFixture::indexOf(player.currentFrame()), c.frame);
        EXPECT_EQ(player.currentTime(), Time::fromSeconds(c.time, 60000));
    }
}

TEST_F(MediaPlayer, PlaysEveryFrameUpToTheForwardEndAndEndsOnce)
{
    auto item = std::make_shared<PlayerItem>(path);
    item->setForwardPlaybackEndTime(Time(2, 1));
    player.replaceCurrentItem(item);
    ASSERT_TRUE(seekTo(1.0));
    std::vector<Time> ticks;
    player.addPeriodicTimeObserver(Time(1, 10), [&](const Time& time) { ticks.push_back(time); });
    shown.clear();
    PlayerItem* ended = nullptr;
    QObject::connect(&player, &Player::playedToEnd, [&](PlayerItem* item) { ended = item; });
    playFrameByFrame();

    EXPECT_EQ(shown, range(31, 59));
    EXPECT_EQ(MediaFixture::indexOf(player.currentFrame()), 59);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(ended, item.get());
    EXPECT_EQ(player.currentTime(), Time(2, 1));
    ASSERT_FALSE(ticks.empty());
    EXPECT_EQ(ticks.front(), Time(1, 1)); // told once when playing starts
    EXPECT_EQ(ticks.back(), Time(2, 1));  // and once at the end

    clock->advance(Time(1, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player.currentTime(), Time(2, 1));
}

TEST_F(MediaPlayer, ClipsOfACompositionPlayBackToBack)
{
    const Asset asset = Asset::probe(path);
    Composition composition = Composition::empty(asset);
    composition.tracks().front().segments = {{TimeRange{Time(0, 1), Time(1, 1)}, Time(0, 1)},
                                             {TimeRange{Time(3, 1), Time(1, 1)}, Time(1, 1)}};
    composition.setDuration(Time(2, 1));
    player.replaceCurrentItem(std::make_shared<PlayerItem>(composition));
    ASSERT_TRUE(eventually([&] { return !shown.empty(); }));
    playFrameByFrame();

    std::vector<int> expected = range(0, 29);
    for (const int index : range(90, 119)) expected.push_back(index);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(ends, 1);
}

TEST_F(MediaPlayer, ACompositorDrawsEveryFrameOfItsOwnTimeline)
{
    const Asset asset = Asset::probe(path);
    // The player's thread composes ahead until the fixture ends, after this body has returned: the times it
    // records are shared with the compositor instead of living on this stack.
    struct Composed {
        std::mutex mutex;
        std::vector<Time> times;
    };
    const auto composed = std::make_shared<Composed>();
    PlayerItem::VideoComposition video{QSize(32, 32), Time(1, 60), [composed](const QImage& source, const Time& time) {
                                           std::lock_guard lock(composed->mutex);
                                           composed->times.push_back(time);
                                           return source.scaled(32, 32);
                                       }};
    auto item = std::make_shared<PlayerItem>(Composition::whole(asset), video);
    item->setForwardPlaybackEndTime(Time(1, 10));
    player.replaceCurrentItem(item);
    ASSERT_TRUE(eventually([&] { return !shown.empty(); }));
    player.play();
    for (int step = 0; step < 6; ++step) {
        clock->advance(Time(1, 60));
        ASSERT_TRUE(eventually([&] { return shown.size() == size_t(step + 2) || player.rate() == 0; }));
    }
    EXPECT_EQ(player.currentFrame().size(), QSize(32, 32));
    std::lock_guard lock(composed->mutex);
    std::vector<Time>& times = composed->times;
    // The first picture is drawn for the item's opening seek and again when playing starts.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    ASSERT_GE(times.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(times[k], Time(qint64(k), 60));
}

TEST_F(MediaPlayer, ANewerSeekOrItemCompletesTheOlderSeekWithFalse)
{
    auto item = std::make_shared<PlayerItem>(path);
    player.replaceCurrentItem(item);
    std::vector<std::pair<int, bool>> completions;
    const auto record = [&](int which) { return [&completions, which](bool finished) { completions.push_back({which, finished}); }; };
    player.seek(Time(1, 1), record(1));
    player.seek(Time(3, 1), record(2));
    ASSERT_TRUE(eventually([&] { return completions.size() == 2; }));
    EXPECT_EQ(completions, (std::vector<std::pair<int, bool>>{{1, false}, {2, true}}));
    EXPECT_EQ(MediaFixture::indexOf(player.currentFrame()), 90);

    player.seek(Time(4, 1), record(3));
    player.replaceCurrentItem(std::make_shared<PlayerItem>(path));
    ASSERT_TRUE(eventually([&] { return completions.size() == 3; }));
    EXPECT_EQ(completions.back(), std::make_pair(3, false));
    EXPECT_EQ(player.currentTime(), Time::zero());
    ASSERT_TRUE(eventually([&] { return MediaFixture::indexOf(player.currentFrame()) == 0; }));
}

TEST_F(MediaPlayer, AnUnreadableFileFailsItsSeeksAndStaysBlank)
{
    const QString missing = dir.filePath(QStringLiteral("missing.mp4"));
    player.replaceCurrentItem(std::make_shared<PlayerItem>(missing));
    EXPECT_FALSE(seekTo(1));
    EXPECT_TRUE(player.currentItem()->failed());
    EXPECT_TRUE(player.currentFrame().isNull());
    player.play();
    clock->advance(Time(1, 1));
    ASSERT_TRUE(eventually([&] { return player.rate() == 0; }));
}

TEST_F(MediaPlayer, RandomSeeksPlaysAndReplacementsNeverLeaveASeekStuck)
{
    const Asset asset = Asset::probe(path);
    Composition clips = Composition::empty(asset);
    clips.tracks().front().segments = {{TimeRange{Time(1, 1), Time(1, 2)}, Time(0, 1)},
                                       {TimeRange{Time(4, 1), Time(1, 2)}, Time(1, 2)}};
    clips.setDuration(Time(1, 1));
    std::mt19937 random(46);
    int pending = 0;
    for (int step = 0; step < 200; ++step) {
        switch (random() % 5) {
        case 0:
            player.replaceCurrentItem(random() % 2 ? std::make_shared<PlayerItem>(path) : std::make_shared<PlayerItem>(clips));
            break;
        case 1:
            ++pending;
            player.seek(Time(qint64(random() % 6000), 1000), [&pending](bool) { --pending; });
            break;
        case 2:
            player.play();
            break;
        case 3:
            player.pause();
            break;
        default:
            clock->advance(Time(qint64(random() % 300), 1000));
            break;
        }
        if (random() % 3 == 0) QCoreApplication::processEvents();
    }
    EXPECT_TRUE(eventually([&] { return pending == 0; }));
    if (!player.currentItem()) player.replaceCurrentItem(std::make_shared<PlayerItem>(path));
    player.pause();
    EXPECT_TRUE(seekTo(0.5));
}

} // namespace
} // namespace vesk::media
