// Recorded parts of a private Xvfb screen, made by the recording segment over the real screen stream.
#include "platform/media/Asset.h"
#include "recording/ScreenRecordingSegment.h"
#include "support/AwaitTask.h"
#include "support/ScreenClock.h"
#include "support/XvfbSession.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;
using vesk::test::awaitTask;
using vesk::test::ScreenClock;
using vesk::test::XvfbSession;

namespace recording_segment_e2e {

class RecordingSegmentOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x->isRunning()) << "Xvfb did not start";
        // No sound server: the part must still be recorded, without sound.
        hadPulse_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        pulse_ = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + folder.filePath(QStringLiteral("no-such-server"))));
    }
    void TearDown() override
    {
        if (hadPulse_) qputenv("PULSE_SERVER", pulse_);
        else qunsetenv("PULSE_SERVER");
    }

    std::shared_ptr<ScreenRecordingSegment> segment() const
    {
        return ScreenRecordingSegment::make(configuration(), folder.path(), std::nullopt, {}, std::nullopt, false);
    }

    ScreenStream::Configuration configuration() const
    {
        ScreenStream::Configuration configuration;
        configuration.displayName = x->display();
        configuration.sourceRect = QRect(0, 0, 320, 240);
        configuration.size = QSize(320, 240);
        configuration.framesPerSecond = 30;
        configuration.capturesAudio = true;
        configuration.streamName = QStringLiteral("Vesk — test");
        return configuration;
    }

    QStringList parts() const { return QDir(folder.path()).entryList({QStringLiteral("part-*.mp4")}, QDir::Files); }

    std::unique_ptr<XvfbSession> x = std::make_unique<XvfbSession>(QStringLiteral("640x480x24"));
    QTemporaryDir folder;

private:
    bool hadPulse_ = false;
    QByteArray pulse_;
};

TEST_F(RecordingSegmentOnScreen, AOneSecondPartIsAPlayableMp4)
{
    const auto part = segment();
    awaitTask(part->start());
    QTest::qWait(1000);
    const RecordingPart recorded = awaitTask(part->finish());

    EXPECT_EQ(recorded.url, part->url());
    const media::Asset asset = media::Asset::probe(recorded.url);
    const auto video = asset.videoTrack();
    ASSERT_TRUE(video);
    EXPECT_EQ(video->naturalSize, QSize(320, 240));
    EXPECT_GT(video->range.duration.seconds(), 0.5);
    EXPECT_LT(video->range.duration.seconds(), 5.0);
    EXPECT_TRUE(asset.audioTracks().empty());
    EXPECT_TRUE(recorded.warning.has_value()) << "the missing system audio is told";
    EXPECT_EQ(parts().size(), 1);
}

// A part begun at a moment the stream has no picture of (a Resume acted on late, with nothing grabbed since): its
// file starts at its first picture, and the part says how long it went without one.
TEST_F(RecordingSegmentOnScreen, APartBegunBeforeItsFirstPictureSaysHowLongItHadNone)
{
    using namespace std::chrono_literals;
    const auto now = [] { return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()); };
    const auto resumed = segment();
    const std::chrono::nanoseconds pressed = now() - 600ms;
    resumed->beginAt(pressed);
    awaitTask(resumed->start());
    QTest::qWait(1000);
    const std::chrono::nanoseconds stopped = now();
    const RecordingPart late = awaitTask(resumed->finish());
    EXPECT_FALSE(late.pictureless);
    EXPECT_GE(late.unpictured, 600ms);
    EXPECT_LE(late.unpictured, stopped - pressed);
    const double held = media::Asset::probe(late.url).videoTrack()->range.duration.seconds();
    EXPECT_NEAR(held, std::chrono::duration<double>(late.length - late.unpictured).count(), 0.1);

    // A first part, which starts at its first picture, misses nothing.
    const auto first = segment();
    awaitTask(first->start());
    QTest::qWait(300);
    EXPECT_EQ(awaitTask(first->finish()).unpictured, 0ns);
}

// The grabber warmed up for a part reads the screen once ahead: a take's first part opens with that picture when
// it was read after the take could show the screen, and any other part (a resume, a new take of a restart) with a
// picture of its own moment.
TEST_F(RecordingSegmentOnScreen, OnlyATakesFirstPartOpensWithTheReadMadeAhead)
{
    const ScreenClock clock(x->display());
    // The clock shows before anything reads the screen.
    QTest::qWait(300);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first part" : "later part");
        ScreenStream::Configuration configuration = this->configuration();
        configuration.grabbers = std::make_shared<ScreenStream::PartShelf>();
        if (first) {
            configuration.earliest =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
        }
        configuration.grabbers->warm(configuration);
        configuration.grabbers->waitUntilWarm();
        const int warmed = clock.now();
        QTest::qWait(500);
        const auto part = ScreenRecordingSegment::make(configuration, folder.path(), std::nullopt, {}, std::nullopt, false);
        awaitTask(part->start());
        QTest::qWait(300);
        const RecordingPart recorded = awaitTask(part->finish());
        configuration.grabbers->clear();
        const std::vector<int> counts = ScreenClock::countsIn(recorded.url);
        ASSERT_GE(counts.size(), 2u);
        if (first) EXPECT_LE(counts.front(), warmed);
        else EXPECT_GT(counts.front(), warmed);
        EXPECT_EQ(recorded.unpictured, std::chrono::nanoseconds(0)) << "nothing is missing from a part's start";
    }
}

TEST_F(RecordingSegmentOnScreen, ACancelledPartLeavesNoFile)
{
    const auto part = segment();
    awaitTask(part->start());
    QTest::qWait(300);
    awaitTask(part->cancel());
    EXPECT_TRUE(parts().isEmpty());
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace recording_segment_e2e
