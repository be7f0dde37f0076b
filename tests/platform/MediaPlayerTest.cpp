/*
 * Checks the player's seeking, playback, compositions and kept frames on generated clips whose
 * pictures carry their own index, so a test can name the exact frame on screen. Playback time
 * moves when a test advances the shared ManualClock, while pictures arrive asynchronously, so
 * tests wait for the visible result of a step. The fixture collects shown indexes and ends in
 * plain members through the player's signals. Tests with a compositor also read which composition
 * times it drew or cancelled, and one holds its worker so that a seek comes at a known moment.
 */
#include "platform/media/ManualClock.h"
#include "platform/media/Player.h"
#include "platform/media/VideoCompositor.h"
#include "support/Eventually.h"
#include "support/MediaFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>

namespace vesk::media {
namespace {

using test::eventually;
using test::MediaFixture;

// Draws on a thread of its own, one request at a time, and finishes as cancelled whatever a cancel-all came
// for; records the composition times it drew and cancelled, in 60ths of a second. The next request can be
// held until released.
class ThreadedCompositor : public VideoCompositor {
public:
    explicit ThreadedCompositor(QSize size)
        : size_(size)
    {
        // One thread keeps requests in the order they were submitted, so the lists of drawn and
        // cancelled times can be compared in full.
        pool_.setMaxThreadCount(1);
    }
    ~ThreadedCompositor() override
    {
        // The worker may still be waiting in a hold, and waitForDone() would then never return, so
        // the hold goes first. The waiting itself is needed because queued tasks use this object's
        // members.
        release();
        cancelAllPendingRequests();
        waitForDone();
    }

    void startRequest(Request request) override
    {
        // The generation is taken when the request is submitted and compared again after drawing
        // and after any hold. A cancel-all in between raises it, so a request submitted at
        // generation 0 sees 1 and finishes as cancelled, while one submitted after the cancel
        // carries 1 itself and is drawn.
        const quint64 submitted = generation_.load();
        pool_.start([this, submitted, request = std::move(request)] {
            QImage picture = request.source();
            std::optional<std::shared_future<void>> hold;
            {
                std::lock_guard lock(mutex_);
                // A hold applies to one request: the flag is cleared as it is taken. The future is
                // copied under the lock but waited on after the lock is gone, as release() needs
                // the same mutex to end the wait.
                if (holding_) {
                    holding_ = false;
                    hold = released_;
                    started_.set_value();
                }
            }
            if (hold) hold->wait();
            const bool cancelled = generation_.load() != submitted;
            {
                std::lock_guard lock(mutex_);
                (cancelled ? cancelled_ : drawn_).push_back(std::lround(request.time * 60));
            }
            if (cancelled) {
                request.finish({}, std::make_exception_ptr(std::runtime_error("cancelled")));
            } else {
                // An empty size, such as a default QSize(), passes the picture on at its source
                // size.
                request.finish(size_.isEmpty() ? picture : picture.scaled(size_), nullptr);
            }
        });
    }
    void cancelAllPendingRequests() override { ++generation_; }
    void waitForDone() override { pool_.waitForDone(); }

    // The next request waits, once its picture is decoded, until release(); the future is ready when it waits.
    std::future<void> holdNext()
    {
        std::lock_guard lock(mutex_);
        holding_ = true;
        started_ = std::promise<void>();
        release_ = std::promise<void>();
        released_ = release_.get_future().share();
        return started_.get_future();
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        // Without a hold set up, or when called a second time, this does nothing: the shared
        // future is then not valid or already ready, and a second set_value() would throw. The
        // destructor relies on that, as a test may have released the hold already.
        if (released_.valid() && released_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            release_.set_value();
        }
    }

    std::vector<qint64> drawn()
    {
        std::lock_guard lock(mutex_);
        return drawn_;
    }
    std::vector<qint64> cancelled()
    {
        std::lock_guard lock(mutex_);
        return cancelled_;
    }

private:
    QSize size_;
    std::atomic<quint64> generation_{0};
    std::mutex mutex_;
    bool holding_ = false;
    std::promise<void> started_;
    std::promise<void> release_;
    std::shared_future<void> released_;
    std::vector<qint64> drawn_;
    std::vector<qint64> cancelled_;
    QThreadPool pool_;
};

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
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function returning bool. A completion that does not come then counts as not finished.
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
            // The last step may reach the end without a new picture, so a rate of 0 ends the wait
            // as well. From 1 s to an end at 2 s there are 30 steps but only 29 new pictures, 31
            // to 59.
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
    // The frame is the last one that began at or before the time: 1.51 s * 30 is 45.3, so 45, and
    // 0.1 ms before 1/30 s is still frame 0. Times outside the clip are held to its ends: 9 s
    // becomes 5 s, the end of 150 frames at 30 fps, with the last frame, 149.
    struct Case {
        double seconds;
        int frame;
        double time;
    };
    // Scrubbing back and forth inside a group of pictures, then jumps across keyframes and past both ends.
    const Case cases[] = {{1.51, 45, 1.51}, {1.2, 36, 1.2}, {1.55, 46, 1.55}, {1.0, 30, 1.0},
                          {0, 0, 0},        {2.0, 60, 2.0}, {1.0 / 30 - 1e-4, 0, 1.0 / 30 - 1e-4},
                          {4.99, 149, 4.99}, {9, 149, 5},   {-1, 0, 0}};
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
    // Drops what the opening and the seek to frame 30 have shown, leaving only the pictures of
    // playing.
    shown.clear();
    PlayerItem* ended = nullptr;
    QObject::connect(&player, &Player::playedToEnd, [&](PlayerItem* item) { ended = item; });
    playFrameByFrame();

    // The end time is exclusive: frame 60 begins at exactly 2 s and is not shown, and frame 59
    // stays on screen while the current time reads 2 s.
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
    // Each segment is a source range, as start and duration, and the time it is placed at. The
    // second takes 3 s to 4 s of the clip, frames 90 to 119, and puts it at 1 s, directly after
    // frames 0 to 29.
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
    auto compositor = std::make_shared<ThreadedCompositor>(QSize(32, 32));
    auto item = std::make_shared<PlayerItem>(Composition::whole(asset),
                                             PlayerItem::VideoComposition{QSize(32, 32), Time(1, 60), compositor});
    // Six ticks of 1/60 s. The composition runs at twice the clip's frame rate, so a source
    // picture covers two ticks, and the drawing is checked by composition times rather than
    // picture indexes.
    item->setForwardPlaybackEndTime(Time(1, 10));
    player.replaceCurrentItem(item);
    ASSERT_TRUE(eventually([&] { return !shown.empty(); }));
    player.play();
    for (int step = 0; step < 6; ++step) {
        clock->advance(Time(1, 60));
        // After step 0 two pictures have been shown, the opening one and the next. The sixth step
        // reaches the end instead of a new picture, and there the rate turns 0.
        ASSERT_TRUE(eventually([&] { return shown.size() == size_t(step + 2) || player.rate() == 0; }));
    }
    EXPECT_EQ(player.currentFrame().size(), QSize(32, 32));
    std::vector<qint64> composed = compositor->drawn();
    // The first picture is drawn for the item's opening seek and again when playing starts.
    composed.erase(std::unique(composed.begin(), composed.end()), composed.end());
    ASSERT_GE(composed.size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(composed[k], qint64(k));
}

TEST_F(MediaPlayer, ASeekCancelsThePictureBeingDrawnAndItIsNeverShown)
{
    const Asset asset = Asset::probe(path);
    auto compositor = std::make_shared<ThreadedCompositor>(QSize());
    // Set up before the item is given to the player, or the opening picture could be drawn before
    // the hold is in place.
    std::future<void> started = compositor->holdNext();
    player.replaceCurrentItem(
        std::make_shared<PlayerItem>(Composition::whole(asset), PlayerItem::VideoComposition{{}, Time(1, 30), compositor}));
    // The opening picture is being drawn when the user seeks.
    const bool held = started.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    std::optional<bool> finished;
    player.seek(Time(2, 1), [&finished](bool done) { finished = done; });
    // The release comes after the seek, so the held request finds the generation changed, and
    // before the first assertion, so a failing test does not leave the worker waiting.
    compositor->release();
    ASSERT_TRUE(held);
    ASSERT_TRUE(eventually([&] { return finished.has_value(); }));
    EXPECT_TRUE(*finished);
    EXPECT_EQ(shown, std::vector<int>{60});
    EXPECT_EQ(compositor->cancelled(), std::vector<qint64>{0});
    // 2 s is 120 in 60ths and picture 60 at 30 fps.
    EXPECT_EQ(compositor->drawn(), std::vector<qint64>{120});

    // Playing on draws the following pictures in order while the next ones are decoded.
    player.play();
    for (int step = 1; step <= 3; ++step) {
        clock->advance(Time(1, 30));
        ASSERT_TRUE(eventually([&] { return shown.size() == size_t(step + 1); }));
    }
    EXPECT_EQ(shown, (std::vector<int>{60, 61, 62, 63}));
}

TEST_F(MediaPlayer, ALongSeekShowsTheNearestDecodedPictureFirstAndEndsOnTheExactOne)
{
    MediaFixture fixture;
    fixture.frames = 300; // keyframes at frames 0, 60, 120, 180 and 240
    const QString longer = fixture.write(dir.filePath(QStringLiteral("longer.mp4")));
    const Asset asset = Asset::probe(longer);
    auto compositor = std::make_shared<ThreadedCompositor>(QSize());
    const std::shared_ptr<PlayerItem> items[] = {
        std::make_shared<PlayerItem>(longer),
        std::make_shared<PlayerItem>(Composition::whole(asset), PlayerItem::VideoComposition{{}, Time(1, 30), compositor})};
    struct Case {
        int frame;
        std::vector<int> shown;
    };
    // One step after the other, each once the frames around the previous one are kept (its group of pictures
    // and the one before).
    const Case cases[] = {
        {200, {180, 200}}, // across keyframes: the keyframe decoding starts from first
        {100, {120, 100}}, // into a group not kept: the kept frame nearest to it, not its keyframe
        {50, {50}},        // kept: at once, also back across keyframes
        {245, {245}},      // a few frames past a keyframe: nothing in between
        {239, {239}},      // back across that keyframe: kept
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item->videoComposition() ? "drawn by a compositor" : "plain");
        int kept = 0;
        const QMetaObject::Connection counting = QObject::connect(&player, &Player::framesKept, [&] { ++kept; });
        shown.clear();
        player.replaceCurrentItem(item);
        ASSERT_TRUE(eventually([&] { return kept == 1; }));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.frame);
            shown.clear();
            kept = 0;
            std::optional<int> completedOn;
            // Half a frame past the start aims at the middle of the picture, so rounding to the
            // timescale cannot land on its neighbour; frame 200 is sought at 200.5 / 30 s.
            player.seek(Time::fromSeconds((c.frame + 0.5) / 30, 60000), [&](bool finished) {
                completedOn = finished ? MediaFixture::indexOf(player.currentFrame()) : -1;
            });
            ASSERT_TRUE(eventually([&] { return completedOn.has_value() && kept == 1; }));
            // Seeking to 200 keeps frames 120 to 239, so on the way to 100 the nearest kept one is
            // 120. That seek in turn keeps 0 to 119, which is why 50 comes at once.
            EXPECT_EQ(shown, c.shown);
            EXPECT_EQ(*completedOn, c.frame);
        }
        // The counter belongs to this pass of the loop; a connection left behind would write to it
        // when the next item's frames are kept.
        QObject::disconnect(counting);
    }
}

TEST_F(MediaPlayer, PausedPicturesFitTheViewAndTheFramesKeptGoOnPlayAndClose)
{
    player.setPictureSize(QSize(80, 80));
    int kept = 0;
    QObject::connect(&player, &Player::framesKept, [&] { ++kept; });
    const auto seekAndKeep = [&](double seconds) {
        kept = 0;
        EXPECT_TRUE(seekTo(seconds));
        EXPECT_TRUE(eventually([&] { return kept > 0; }));
        EXPECT_GT(player.keptFrameBytes(), 0u);
    };
    player.replaceCurrentItem(std::make_shared<PlayerItem>(path));
    seekAndKeep(3);
    // 160x96 fitted into 80x80 with its proportions kept: halved to 80x48.
    EXPECT_EQ(player.currentFrame().size(), QSize(80, 48));
    EXPECT_EQ(MediaFixture::indexOf(player.currentFrame()), 90);

    player.play();
    EXPECT_TRUE(eventually([&] { return player.keptFrameBytes() == 0; }));
    player.pause();
    seekAndKeep(1);
    player.replaceCurrentItem(nullptr);
    EXPECT_TRUE(eventually([&] { return player.keptFrameBytes() == 0; }));

    // Drawn by a compositor, which may zoom into them: whole.
    const Asset asset = Asset::probe(path);
    auto compositor = std::make_shared<ThreadedCompositor>(QSize());
    player.replaceCurrentItem(
        std::make_shared<PlayerItem>(Composition::whole(asset), PlayerItem::VideoComposition{{}, Time(1, 30), compositor}));
    seekAndKeep(2);
    EXPECT_EQ(player.currentFrame().size(), QSize(160, 96));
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
    // seekTo() also expects the completion to arrive, so this tells a seek reported as failed from
    // one that got no answer.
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
    // A fixed seed and plain remainders give the same commands on each run, where the standard
    // library's distributions may differ between implementations. How the commands interleave with
    // decoding can still vary.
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
        // Events are delivered after about one command in three, so several commands can pile up
        // on work still under way.
        if (random() % 3 == 0) QCoreApplication::processEvents();
    }
    EXPECT_TRUE(eventually([&] { return pending == 0; }));
    if (!player.currentItem()) player.replaceCurrentItem(std::make_shared<PlayerItem>(path));
    player.pause();
    EXPECT_TRUE(seekTo(0.5));
}

} // namespace
} // namespace vesk::media
