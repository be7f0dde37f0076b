/*
 * Checks what is heard from a composition, first as samples read straight from AudioMix, then
 * through Player. SetUp writes a two-second movie with a 440 and a 660 tone on separate sound
 * tracks, and strength() tells them apart in what was read or recorded. 550, halfway between them,
 * carries no tone and serves as the floor. The player tests wait for playedToEnd, and the last one
 * also records what a PulseAudio session plays.
 */
#include "platform/media/AudioMix.h"
#include "platform/media/Joiner.h"
#include "platform/media/Player.h"
#include "support/Eventually.h"
#include "support/MediaFixture.h"
#include "support/PulseAudioSession.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace vesk::media {
namespace {

using test::MediaFixture;

// Strength of one frequency in the left channel of interleaved stereo samples (Goertzel), about 0.5 per unit
// of amplitude.
double strength(const std::vector<float>& samples, double frequency)
{
    const size_t count = samples.size() / AudioMix::kChannels;
    const double w = 2 * std::numbers::pi * frequency / AudioMix::kSampleRate;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i * AudioMix::kChannels] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // A sine of amplitude A gives a magnitude of about A * count / 2, so dividing by count leaves
    // A / 2 whatever the length. Empty samples give 0 / 0, a NaN, which fails each comparison made
    // in these tests.
    return std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(count);
}

std::vector<float> readMix(AudioMix& mix, double from, double seconds)
{
    std::vector<float> samples(size_t(seconds * AudioMix::kSampleRate) * AudioMix::kChannels);
    mix.seek(Time::fromSeconds(from, AudioMix::kSampleRate));
    // read() counts samples per channel, not floats, hence the division and the multiplication.
    // Trimming to what it returned lets a read past the end show as a shorter vector.
    samples.resize(mix.read(samples.data(), samples.size() / AudioMix::kChannels) * AudioMix::kChannels);
    return samples;
}

class MediaAudioMix : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaFixture fixture;
        fixture.frames = 60;
        fixture.tones = {{0, 2, 440}, {0, 2, 660}};
        path = fixture.write(dir.filePath(QStringLiteral("two-tones.mp4")));
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(MediaAudioMix, EverySoundTrackIsHeardAndGapsAreSilent)
{
    const Asset asset = Asset::probe(path);
    Composition composition = Composition::empty(asset);
    ASSERT_EQ(composition.tracks().size(), 3u);
    // The higher tone sounds only in the first half second; the lower one throughout.
    composition.tracks()[1].segments = {{TimeRange{Time(0, 1), Time(1, 1)}, Time(0, 1)}};
    // A range is a start and a length: the half second of the file from 1 s on is placed at 0.
    composition.tracks()[2].segments = {{TimeRange{Time(1, 1), Time(1, 2)}, Time(0, 1)}};
    composition.setDuration(Time(1, 1));
    AudioMix mix(composition);

    // From 0.1 to 0.4 s, inside the first half second. 0.3 s holds whole cycles of both tones and
    // of 550 (132, 198 and 165), so the tones do not leak into the 550 reading.
    const std::vector<float> both = readMix(mix, 0.1, 0.3);
    EXPECT_GT(strength(both, 440), 0.02);
    EXPECT_GT(strength(both, 660), 0.02);
    EXPECT_LT(strength(both, 550), 0.005);

    const std::vector<float> one = readMix(mix, 0.6, 0.3);
    EXPECT_GT(strength(one, 440), 0.02);
    EXPECT_LT(strength(one, 660), 0.005);

    // Reading stops at the composition's end.
    EXPECT_EQ(readMix(mix, 0.9, 0.5).size(), size_t(0.1 * AudioMix::kSampleRate) * AudioMix::kChannels);
}

// A file that carries its sources mixed into a first track besides their own tracks is heard through the mix
// alone: every source once, at its level.
TEST_F(MediaAudioMix, AFileWithItsMixIsHeardThroughTheMixAlone)
{
    MediaFixture pictures;
    pictures.frames = 60;
    MediaFixture sound = pictures;
    sound.tones = {{0, 2, 440}, {0, 2, 660}};
    const QString joined = dir.filePath(QStringLiteral("mixed.mp4"));
    Joiner::join({pictures.write(dir.filePath(QStringLiteral("pictures.mp4")))}, joined,
                 Joiner::Sound{sound.writeTakeSound(dir.filePath(QStringLiteral("sound.mp4")))});
    const Asset asset = Asset::probe(joined);
    ASSERT_EQ(asset.audioTracks().size(), 3u);
    // Three tracks are stored, the mix and one for each tone, but only the mix is to be played;
    // adding the others would raise both strengths above the 0.25 expected below.
    ASSERT_EQ(asset.heardTracks().size(), 1u);
    EXPECT_TRUE(asset.heardTracks()[0].mix);
    AudioMix mix(Composition::whole(asset));
    const std::vector<float> both = readMix(mix, 0.5, 0.5);
    EXPECT_NEAR(strength(both, 440), 0.25, 0.03);
    EXPECT_NEAR(strength(both, 660), 0.25, 0.03);
}

TEST_F(MediaAudioMix, PlayingWithoutAClockOfItsOwnEndsOnTime)
{
    // Follows the sound server when one answers, the system clock otherwise; either way the end comes.
    Player player;
    auto item = std::make_shared<PlayerItem>(path);
    item->setForwardPlaybackEndTime(Time(3, 10));
    player.replaceCurrentItem(item);
    int ends = 0;
    QObject::connect(&player, &Player::playedToEnd, [&] { ++ends; });
    player.play();
    EXPECT_TRUE(test::eventually([&] { return ends == 1; }));
    EXPECT_EQ(player.currentTime(), Time(3, 10));
    EXPECT_EQ(player.rate(), 0);
}

TEST_F(MediaAudioMix, WithASoundServerBothTracksAreHeardAndPicturesFollowTheSound)
{
    if (!test::PulseAudioSession::available()) GTEST_SKIP() << "no PulseAudio programs";
    test::PulseAudioSession server;
    ASSERT_TRUE(server.isRunning()) << "PulseAudio did not start";
    server.serveThisProcess();
    Player player;
    auto item = std::make_shared<PlayerItem>(path);
    item->setForwardPlaybackEndTime(Time(1, 1));
    player.replaceCurrentItem(item);
    // Waits for the first picture so that loading it is not counted in the elapsed time.
    ASSERT_TRUE(test::eventually([&] { return !player.currentFrame().isNull(); }));
    int ends = 0;
    QObject::connect(&player, &Player::playedToEnd, [&] { ++ends; });

    ASSERT_TRUE(server.startRecording());
    QElapsedTimer played;
    played.start();
    player.play();
    ASSERT_TRUE(test::eventually([&] { return ends == 1; }));
    // Taken before the recording is stopped, whose own time must not count.
    const qint64 elapsed = played.elapsed();
    const std::vector<float> heard = server.stopRecording();

    EXPECT_GE(elapsed, 900) << "the end waits for the sound to be heard";
    ASSERT_GT(heard.size(), size_t(AudioMix::kSampleRate / 2) * AudioMix::kChannels);
    const double between = strength(heard, 550);
    // Compared with the floor because silence around the sound in the recording lowers the
    // readings; the fixed limit at the end keeps a nearly silent recording from passing on ratios
    // alone.
    EXPECT_GT(strength(heard, 440), 10 * between);
    EXPECT_GT(strength(heard, 660), 10 * between);
    EXPECT_GT(strength(heard, 440), 0.005);
}

} // namespace
} // namespace vesk::media
