#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/Joiner.h"
#include "support/MediaFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::media {
namespace {

using test::MediaFixture;

constexpr double joinedAacFrame = 1100.0 / 48000; // sound is cut and placed per AAC frame

class MediaJoiner : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

    QString part(const QString& name, int firstIndex, std::vector<MediaFixture::Tone> tones, QSize size = QSize(160, 96)) const
    {
        MediaFixture fixture;
        fixture.firstIndex = firstIndex;
        fixture.tones = std::move(tones);
        fixture.size = size;
        return fixture.write(path(name));
    }

    QString refusal(const QStringList& parts, const QString& output, const std::function<void()>& cancel = {}) const
    {
        try {
            Joiner::join(parts, output, cancel);
        } catch (const PlatformError& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
};

TEST_F(MediaJoiner, PartsFollowEachOtherWithEverySoundTrackPosition)
{
    struct Case {
        const char* name;
        int firstTracks;
        int secondTracks;
    };
    for (const Case c : {Case{"two-then-one", 2, 1}, Case{"one-then-two", 1, 2}}) {
        const auto tones = [](int count) { return std::vector<MediaFixture::Tone>(size_t(count), MediaFixture::Tone{0, 1, 440}); };
        const QString a = part(QStringLiteral("%1-a.mp4").arg(c.name), 0, tones(c.firstTracks));
        const QString b = part(QStringLiteral("%1-b.mp4").arg(c.name), 30, tones(c.secondTracks));
        const QString joined = path(QStringLiteral("%1.mp4").arg(c.name));
        Joiner::join({a, b}, joined);

        const Asset asset = Asset::probe(joined);
        EXPECT_EQ(asset.videoTrack()->range, (TimeRange{Time::zero(), Time(2, 1)})) << c.name;
        ASSERT_EQ(asset.audioTracks().size(), 2u) << c.name;
        const TimeRange second = asset.audioTracks()[1].range;
        // The second sound track is empty during the part that had none.
        const double start = c.firstTracks == 2 ? 0 : 1;
        const double end = c.firstTracks == 2 ? 1 : 2;
        EXPECT_NEAR(second.start.seconds(), start, joinedAacFrame) << c.name;
        EXPECT_NEAR(second.end().seconds(), end, joinedAacFrame) << c.name;
        EXPECT_EQ(asset.audioTracks()[0].range.end(), Time(2, 1)) << c.name;

        FrameSource frames(asset);
        for (const int index : {0, 29, 30, 59}) {
            EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time(index, 30)).image), index) << c.name;
        }
    }
}

TEST_F(MediaJoiner, SoundKeepsItsOffsetAndIsCutToTheVideo)
{
    // The first part's sound starts half a second late and runs on past its video.
    const QString a = part(QStringLiteral("a.mp4"), 0, {{0.5, 1.0, 440}});
    const QString b = part(QStringLiteral("b.mp4"), 30, {{0, 1.5, 440}});
    Joiner::join({a, b}, path(QStringLiteral("joined.mp4")));
    const Asset asset = Asset::probe(path(QStringLiteral("joined.mp4")));
    ASSERT_EQ(asset.audioTracks().size(), 1u);
    EXPECT_NEAR(asset.audioTracks()[0].range.start.seconds(), 0.5, joinedAacFrame);
    // Sound never outlasts the pictures, so the joined file lasts exactly as long as its video.
    EXPECT_EQ(asset.audioTracks()[0].range.end(), Time(2, 1));
    EXPECT_EQ(asset.duration(), Time(2, 1));
}

TEST_F(MediaJoiner, RefusalsLeaveNoOutput)
{
    const QString a = part(QStringLiteral("a.mp4"), 0, {});
    const QString bigger = part(QStringLiteral("bigger.mp4"), 30, {}, QSize(200, 96));
    MediaFixture turned;
    turned.rotation = 90;
    turned.write(path(QStringLiteral("turned.mp4")));
    // Same size, but the pictures are coded with other parameter sets: their packets cannot share a track.
    MediaFixture recoded;
    recoded.preset = QStringLiteral("veryfast");
    recoded.write(path(QStringLiteral("recoded.mp4")));
    MediaFixture sound;
    sound.size = QSize();
    sound.tones = {{0, 1, 440}};
    sound.write(path(QStringLiteral("sound.mp4")));
    QFile existing(path(QStringLiteral("existing.mp4")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();

    const QString out = path(QStringLiteral("out.mp4"));
    struct Case {
        QStringList parts;
        QString output;
        const char* sentence;
    };
    const Case cases[] = {
        {{}, out, "Choose a new file for the joined recording."},
        {{a}, dir.path() + QStringLiteral("/./a.mp4"), "Choose a new file for the joined recording."},
        {{a}, existing.fileName(), "Choose a new file for the joined recording."},
        {{a, bigger}, out, "A recorded part changed size or orientation."},
        {{a, path(QStringLiteral("turned.mp4"))}, out, "A recorded part changed size or orientation."},
        {{a, path(QStringLiteral("recoded.mp4"))}, out, "A recorded part changed size or orientation."},
        {{a, path(QStringLiteral("sound.mp4"))}, out, "A recorded part has no video frames."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusal(c.parts, c.output), QString::fromUtf8(c.sentence)) << c.output.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
    EXPECT_EQ(QFile(existing.fileName()).size(), 4);
}

TEST_F(MediaJoiner, CancellingMidJoinRemovesTheOutput)
{
    const QString a = part(QStringLiteral("a.mp4"), 0, {{0, 1, 440}});
    const QString b = part(QStringLiteral("b.mp4"), 30, {{0, 1, 440}});
    struct Stop {};
    int packets = 0;
    const QString out = path(QStringLiteral("out.mp4"));
    EXPECT_THROW(Joiner::join({a, b}, out, [&] {
        if (++packets == 60) throw Stop{};
    }),
                 Stop);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
} // namespace vesk::media
