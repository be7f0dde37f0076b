#include "platform/PlatformError.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/Joiner.h"
#include "support/DecodeErrors.h"
#include "support/MediaFixture.h"
#include "support/SoundTrackSamples.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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
            Joiner::join(parts, output, std::nullopt, cancel);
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
        EXPECT_NEAR(asset.audioTracks()[0].range.start.seconds(), 0, joinedAacFrame) << c.name;
        EXPECT_EQ(asset.audioTracks()[0].range.end(), Time(2, 1)) << c.name;
        // The second position's track is empty during the part that had none.
        const TimeRange second = asset.audioTracks()[1].range;
        const double start = c.firstTracks == 2 ? 0 : 1;
        const double end = c.firstTracks == 2 ? 1 : 2;
        EXPECT_NEAR(second.start.seconds(), start, joinedAacFrame) << c.name;
        EXPECT_NEAR(second.end().seconds(), end, joinedAacFrame) << c.name;

        FrameSource frames(asset);
        for (const int index : {0, 29, 30, 59}) {
            EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time(index, 30)).image), index) << c.name;
        }
    }
}

// Parts of pictures only, joined with the sound their take recorded apart from them: the sound's packets are
// copied as they are, so every track decodes to the very samples of the take's sound, with no seam where the
// parts meet; the mix comes first, each track keeps its name, and the sound ends with the pictures.
TEST_F(MediaJoiner, TheTakesSoundIsCopiedUnderThePicturesSampleForSample)
{
    MediaFixture take;
    take.frames = 60;
    take.tones = {{0, 2, 440}, {0.5, 1.5, 660}};
    const QString sound = take.writeTakeSound(path(QStringLiteral("sound.mp4")));
    const QString a = part(QStringLiteral("a.mp4"), 0, {});
    const QString b = part(QStringLiteral("b.mp4"), 30, {});
    const QString joined = path(QStringLiteral("joined.mp4"));
    Joiner::join({a, b}, joined, Joiner::Sound{sound});

    const Asset asset = Asset::probe(joined);
    EXPECT_EQ(asset.duration(), Time(2, 1));
    ASSERT_EQ(asset.audioTracks().size(), 3u);
    EXPECT_TRUE(asset.audioTracks()[0].mix);
    EXPECT_EQ(asset.sourceTracks().size(), 2u);
    using Samples = test::SoundTrackSamples;
    for (int track = 0; track < 3; ++track) {
        const std::vector<float> recorded = Samples::read(sound, track);
        const std::vector<float> samples = Samples::read(joined, track);
        ASSERT_GE(samples.size(), size_t(2 * Samples::sampleRate)) << "track " << track;
        ASSERT_GE(recorded.size(), samples.size()) << "track " << track;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), recorded.begin())) << "track " << track;
    }
    const std::vector<float> mix = Samples::read(joined, 0);
    const std::vector<float> inside(mix.begin(), mix.begin() + std::ptrdiff_t(2 * Samples::sampleRate - 1024));
    EXPECT_LT(Samples::longestDrop(inside, 0.05f).seconds, 0.002);
    // Each source keeps its level in the mix, on both sides of the join.
    for (const size_t from : {size_t(Samples::sampleRate) - 4800, size_t(Samples::sampleRate) + 2400}) {
        for (const double frequency : {440.0, 660.0}) {
            EXPECT_NEAR(Samples::strength(mix, frequency, from, 2400), 0.25, 0.03) << frequency << " Hz from sample " << from;
        }
    }
    // A stretch of the sound alone, as one part is joined when the parts cannot be joined together.
    const QString second = path(QStringLiteral("second.mp4"));
    Joiner::join({b}, second, Joiner::Sound{sound, Time(1, 1)});
    const std::vector<float> stretch = Samples::read(second, 2);
    EXPECT_NEAR(Samples::strength(stretch, 660, 0, 2400), 0.25, 0.03);
    EXPECT_EQ(Asset::probe(second).duration(), Time(1, 1));
}

// A part that ends a moment after its last picture was taken: that picture gives way to the one before it, so no
// picture shows for a flicker where the parts meet, and the timeline stays as it was.
TEST_F(MediaJoiner, ALastPictureShorterThanHalfAFrameGivesWayAtTheJoin)
{
    MediaFixture shortEnd;
    shortEnd.end = 29.0 / 30 + 0.002;
    const QString a = shortEnd.write(path(QStringLiteral("a.mp4")));
    const QString b = part(QStringLiteral("b.mp4"), 30, {});
    const QString joined = path(QStringLiteral("joined.mp4"));
    Joiner::join({a, b}, joined);

    const Asset asset = Asset::probe(joined);
    EXPECT_EQ(asset.videoTrack()->range.duration, Time::fromSeconds(shortEnd.end, 60000) + Time(1, 1));
    FrameSource frames(asset);
    EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time(29, 30)).image), 28);
    EXPECT_EQ(MediaFixture::indexOf(frames.frame(Time::fromSeconds(shortEnd.end, 60000)).image), 30);
    EXPECT_EQ(test::decodeErrors(joined).toStdString(), "");
}

TEST_F(MediaJoiner, SoundKeepsItsOffsetAndIsCutToTheVideo)
{
    // The first part's sound starts half a second late and runs on past its video.
    const QString a = part(QStringLiteral("a.mp4"), 0, {{0.5, 1.0, 440}});
    const QString b = part(QStringLiteral("b.mp4"), 30, {{0, 1.5, 440}});
    Joiner::join({a, b}, path(QStringLiteral("joined.mp4")));
    const Asset asset = Asset::probe(path(QStringLiteral("joined.mp4")));
    ASSERT_EQ(asset.audioTracks().size(), 1u);
    using Samples = test::SoundTrackSamples;
    const std::vector<float> samples = Samples::read(asset.path(), 0);
    const auto heard = std::find_if(samples.begin(), samples.end(), [](float sample) { return std::abs(sample) > 0.05f; });
    ASSERT_NE(heard, samples.end());
    EXPECT_NEAR(double(heard - samples.begin()) / Samples::sampleRate, 0.5, 0.001);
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
    EXPECT_THROW(Joiner::join({a, b}, out, std::nullopt, [&] {
        if (++packets == 60) throw Stop{};
    }),
                 Stop);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace
} // namespace vesk::media
