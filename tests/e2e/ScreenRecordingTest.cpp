// Screen recordings made by the capture probe on a private Xvfb (and a private PulseAudio daemon where
// sound is recorded), checked with the media engine and the ffmpeg tools.
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/MicrophoneAccess.h"
#include "platform/media/PulseAudioOutput.h"
#include "platform/media/PulseAudioSource.h"
#include "platform/screen/ClickRings.h"
#include "platform/screen/ScreenStream.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/PulseAudioSession.h"
#include "support/SoundTrackSamples.h"
#include "support/XvfbSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

using namespace vesk;
using vesk::test::PulseAudioSession;
using vesk::test::XvfbSession;

namespace screen_recording_test {

struct ProbeRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Starts the probe; `finish` waits for it.
class ProbeProcess {
public:
    ProbeProcess(const QProcessEnvironment& env, const QStringList& arguments)
    {
        process_.setProcessEnvironment(env);
        vesk::test::startWithTest(process_, vesk::test::builtProgram(QStringLiteral("vesk-capture-probe")), arguments);
    }
    // For a probe started with --announce: waits until its first picture is written.
    bool waitUntilRecording()
    {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000)) {
                // Why it never recorded is the test's output too.
                std::cerr << "the probe did not record (" << (process_.state() == QProcess::NotRunning ? "ended" : "running")
                          << "): " << process_.readAllStandardError().toStdString() << "\n";
                return false;
            }
        }
        return process_.readLine() == "recording\n";
    }
    ProbeRun finish()
    {
        if (!process_.waitForFinished(60000)) process_.kill();
        process_.waitForFinished();
        const QByteArray err = process_.readAllStandardError();
        // What the probe said on standard error is the test's output too (a sanitizer's report among it).
        std::cerr << err.toStdString();
        return {process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1,
                QString::fromUtf8(process_.readAllStandardOutput()), QString::fromUtf8(err)};
    }

private:
    QProcess process_;
};

ProbeRun probe(const QProcessEnvironment& env, const QStringList& arguments)
{
    return ProbeProcess(env, arguments).finish();
}

// The streams of a file as ffprobe counts them.
QJsonArray streamsOf(const QString& path)
{
    QProcess ffprobe;
    vesk::test::startWithTest(ffprobe, QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                   QStringLiteral("stream=codec_type,codec_name,width,height,nb_read_packets,start_time,duration"),
                   QStringLiteral("-of"), QStringLiteral("json"), path});
    ffprobe.waitForFinished(30000);
    return QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value(QStringLiteral("streams")).toArray();
}

QJsonObject streamOf(const QJsonArray& streams, const QString& type, int index = 0)
{
    for (const QJsonValue& stream : streams) {
        if (stream[QStringLiteral("codec_type")].toString() == type && index-- == 0) return stream.toObject();
    }
    return {};
}

double number(const QJsonObject& stream, const char* key)
{
    return stream.value(QLatin1String(key)).toString().toDouble();
}

// Mean volume in dB of one audio track, from ffmpeg's volumedetect.
double meanVolume(const QString& path, int track)
{
    QProcess ffmpeg;
    vesk::test::startWithTest(ffmpeg, QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-i"), path, QStringLiteral("-map"),
                                            QStringLiteral("0:a:%1").arg(track), QStringLiteral("-af"),
                                            QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                                            QStringLiteral("-")});
    ffmpeg.waitForFinished(30000);
    const auto match = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.inf]+) dB"))
                           .match(QString::fromUtf8(ffmpeg.readAllStandardError()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1000;
}

QColor colourAt(const QString& path, double seconds, QPoint point)
{
    media::FrameSource frames(media::Asset::probe(path));
    return frames.frame(media::Time::fromSeconds(seconds, 600)).image.pixelColor(point);
}

bool near(QColor a, QColor b, int levels)
{
    return std::abs(a.red() - b.red()) <= levels && std::abs(a.green() - b.green()) <= levels
           && std::abs(a.blue() - b.blue()) <= levels;
}

class ScreenRecording : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(x->isRunning()) << "Xvfb did not start"; }
    QString file(const char* name) const { return folder.filePath(QLatin1String(name)); }

    std::unique_ptr<XvfbSession> x = std::make_unique<XvfbSession>(QStringLiteral("640x480x24"));
    QTemporaryDir folder;
};

TEST_F(ScreenRecording, DisplayIsH264AtTheScreenSizeWithEveryFrameAndItsColour)
{
    const QColor teal(20, 130, 160);
    x->paintRoot(teal);
    const ProbeRun run = probe(x->environment(), {QStringLiteral("--display"), QStringLiteral("--seconds"), QStringLiteral("2"),
                                             QStringLiteral("--fps"), QStringLiteral("30"), QStringLiteral("--out"), file("display.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject video = streamOf(streamsOf(file("display.mp4")), QStringLiteral("video"));
    EXPECT_EQ(video[QStringLiteral("codec_name")].toString(), QStringLiteral("h264"));
    EXPECT_EQ(video[QStringLiteral("width")].toInt(), 640);
    EXPECT_EQ(video[QStringLiteral("height")].toInt(), 480);
    // Every tick of the 2 s is accounted for: written, dropped when the encoder falls behind, or missed when
    // the grab itself ran past its deadline on a busy machine; every written frame is in the file.
    const QStringList counts = run.out.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(counts.size(), 6) << run.out.toStdString();
    EXPECT_GE(counts[1].toInt() + counts[3].toInt() + counts[5].toInt(), 55) << run.out.toStdString();
    EXPECT_EQ(number(video, "nb_read_packets"), counts[1].toInt()) << run.out.toStdString();
    const QColor seen = colourAt(file("display.mp4"), 1.0, QPoint(320, 240));
    EXPECT_TRUE(near(seen, teal, 4)) << seen.name().toStdString();
}

TEST_F(ScreenRecording, AnOddAreaBecomesAnEvenVideo)
{
    const ProbeRun run = probe(x->environment(), {QStringLiteral("--area"), QStringLiteral("3,5,101,75"), QStringLiteral("--seconds"),
                                             QStringLiteral("1"), QStringLiteral("--out"), file("area.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject video = streamOf(streamsOf(file("area.mp4")), QStringLiteral("video"));
    EXPECT_EQ(video[QStringLiteral("width")].toInt(), 102);
    EXPECT_EQ(video[QStringLiteral("height")].toInt(), 76);
}

TEST_F(ScreenRecording, SystemAudioAndMicrophoneAreTracksAlignedWithThePicture)
{
    PulseAudioSession pulse;
    ASSERT_TRUE(pulse.isRunning()) << "pulseaudio did not start";
    ASSERT_TRUE(pulse.playTone());
    const ProbeRun run = probe(pulse.environment(x->environment()),
                          {QStringLiteral("--display"), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--system-audio"),
                           QStringLiteral("--mic"), QStringLiteral("--out"), file("sound.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QJsonObject video = streamOf(streamsOf(file("sound.mp4")), QStringLiteral("video"));
    // A stream's own sound goes beside its pictures: the two sources mixed, then each.
    const QJsonArray sound = streamsOf(file("sound-sound.mp4"));
    const double frame = 1.0 / 30;
    for (int track : {0, 1, 2}) {
        const QJsonObject audio = streamOf(sound, QStringLiteral("audio"), track);
        ASSERT_EQ(audio[QStringLiteral("codec_name")].toString(), QStringLiteral("aac")) << track;
        // The sound starts with the first picture and lasts as long as the pictures do.
        EXPECT_LE(number(audio, "start_time") - number(video, "start_time"), frame) << track;
        EXPECT_NEAR(number(audio, "duration") + number(audio, "start_time"), number(video, "duration"), frame) << track;
    }
    EXPECT_GT(meanVolume(file("sound-sound.mp4"), 1), -40) << "system audio";
    EXPECT_GT(meanVolume(file("sound-sound.mp4"), 2), -40) << "microphone";
    // Both sources hear the one sink a little apart, so their tones may all but cancel in the mix: it holds
    // what its sources add up to, whatever that is, less what the limiter takes off its peaks.
    const std::vector<float> mix = test::SoundTrackSamples::read(file("sound-sound.mp4"), 0);
    const std::vector<float> system = test::SoundTrackSamples::read(file("sound-sound.mp4"), 1);
    const std::vector<float> microphone = test::SoundTrackSamples::read(file("sound-sound.mp4"), 2);
    const std::vector<float> sources = test::SoundTrackSamples::added(system, microphone);
    const auto level = [](const std::vector<float>& samples) {
        double sum = 0;
        for (const float sample : samples) sum += double(sample) * sample;
        return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
    };
    std::printf("mix %.3f, sources added %.3f, system audio %.3f, microphone %.3f\n", level(mix), level(sources),
                level(system), level(microphone));
    EXPECT_GT(level(mix), 0.8 * level(sources) - 0.01) << "the mix";
}

// A sound server that a busy machine holds back as the recording ends hands the sound of its last moments over
// late: the recording waits for it, and the tone runs on to the end.
TEST_F(ScreenRecording, SoundHandedOverLateAtTheEndIsKept)
{
    PulseAudioSession pulse;
    ASSERT_TRUE(pulse.isRunning()) << "pulseaudio did not start";
    // A player's usual long buffer: the sink has the tone of the time it misses while held.
    ASSERT_TRUE(pulse.playTone(440, 60, std::nullopt));
    ProbeProcess process(pulse.environment(x->environment()),
                         {QStringLiteral("--display"), QStringLiteral("--seconds"), QStringLiteral("2"), QStringLiteral("--system-audio"),
                          QStringLiteral("--announce"), QStringLiteral("--out"), file("late.mp4")});
    ASSERT_TRUE(process.waitUntilRecording());
    // Held from before the end to after it: what it heard in the recording's last moments comes after the end.
    QThread::msleep(1500);
    pulse.hold(true);
    QThread::msleep(800);
    pulse.hold(false);
    const ProbeRun run = process.finish();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<float> samples = test::SoundTrackSamples::read(file("late-sound.mp4"), 0);
    const double length = media::Asset::probe(file("late.mp4")).duration().seconds();
    ASSERT_GT(samples.size(), size_t(length * test::SoundTrackSamples::sampleRate / 2));
    // Its last second; what the decoder gives past the movie's end is the last packet's padding.
    samples.resize(std::min(samples.size(), size_t(length * test::SoundTrackSamples::sampleRate)));
    samples.erase(samples.begin(), samples.end() - std::min(samples.size(), size_t(test::SoundTrackSamples::sampleRate)));
    const test::SoundTrackSamples::Drop drop = test::SoundTrackSamples::longestDrop(samples, 0.03f);
    EXPECT_LE(drop.seconds, 0.005) << "the tone stops for " << drop.seconds << " s in the last second";
}

TEST_F(ScreenRecording, WithoutASoundServerTheVideoIsRecordedWithoutSound)
{
    QProcessEnvironment env = x->environment();
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + file("no-server"));
    const ProbeRun run = probe(env, {QStringLiteral("--display"), QStringLiteral("--seconds"), QStringLiteral("1"),
                                QStringLiteral("--system-audio"), QStringLiteral("--out"), file("silent.mp4")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral(
        "warning: Vesk could not record system audio: no sound server is running. This recording has no system audio.")))
        << run.err.toStdString();
    const QJsonArray streams = streamsOf(file("silent.mp4"));
    EXPECT_FALSE(streamOf(streams, QStringLiteral("video")).isEmpty());
    EXPECT_TRUE(streamOf(streams, QStringLiteral("audio")).isEmpty());
}

TEST_F(ScreenRecording, AClickIsDrawnAsARingWhenClicksAreShown)
{
    x->paintRoot(Qt::black);
    // Clicked once the recording is under way, which then goes on for a second after the first picture that
    // shows the click, however long the click and that picture took to come: long enough for the ring to come
    // and go.
    ProbeProcess recording(x->environment(), {QStringLiteral("--display"), QStringLiteral("--clicks"), QStringLiteral("--seconds"),
                                              QStringLiteral("60"), QStringLiteral("--end-after-click"), QStringLiteral("1"),
                                              QStringLiteral("--announce"), QStringLiteral("--out"), file("clicks.mp4")});
    ASSERT_TRUE(recording.waitUntilRecording());
    ASSERT_TRUE(x->run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("200"), QStringLiteral("150"),
                                                   QStringLiteral("click"), QStringLiteral("1")}));
    const ProbeRun run = recording.finish();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The pointer itself is not drawn: light pixels 8 to 26 pixels right of the click can only be the ring.
    const media::Asset asset = media::Asset::probe(file("clicks.mp4"));
    std::vector<media::Time> times;
    for (double t = 0; t < asset.duration().seconds(); t += 1.0 / 120) times.push_back(media::Time::fromSeconds(t, 600));
    std::optional<double> firstRing, lastRing, goneAfter;
    for (const media::FrameSource::Frame& frame : media::FrameSource(asset).frames(times)) {
        bool ring = false;
        for (int dx = 8; dx <= 26 && !ring; ++dx) ring = qGray(frame.image.pixel(200 + dx, 150)) > 100;
        const double at = frame.time.seconds();
        if (ring && !firstRing) firstRing = at;
        if (ring) lastRing = at;
        if (!ring && lastRing && !goneAfter) goneAfter = at;
    }
    // Drawn on the pictures taken within 0.4 s of the first one after the click, then gone. A busy machine may
    // take fewer pictures, so the span is read from the pictures' own times.
    ASSERT_TRUE(firstRing.has_value()) << "no picture shows the ring";
    EXPECT_LT(*lastRing - *firstRing, ClickRings::seconds + 0.002);
    EXPECT_TRUE(goneAfter.has_value()) << "the ring never went";
}

TEST_F(ScreenRecording, AWindowIsFollowedAndClosingItEndsTheStreamWithItsSentence)
{
    x->paintRoot(Qt::black);
    const QColor orange(230, 120, 20);
    QProcess fixture;
    fixture.setProcessEnvironment(x->environment());
    // A green window above the place the recorded one moves to.
    vesk::test::startBuiltProgram(fixture, QStringLiteral("screen_fixture"),
                                  {QStringLiteral("Recorded;normal;%1;40,40,200,120").arg(orange.name()),
                                   QStringLiteral("Cover;normal;#20c040;560,400,80,80")});
    ASSERT_EQ(vesk::test::nextLine(fixture).trimmed(), "ready");
    const auto id = x->waitForWindow(QStringLiteral("^Recorded$"));
    ASSERT_TRUE(id);

    ProbeProcess recording(x->environment(), {QStringLiteral("--window"), *id, QStringLiteral("--seconds"), QStringLiteral("30"),
                                              QStringLiteral("--announce"), QStringLiteral("--out"), file("window.mp4")});
    ASSERT_TRUE(recording.waitUntilRecording());
    // Under the cover and partly beyond the screen's edge (640 x 480).
    ASSERT_TRUE(x->run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), *id, QStringLiteral("500"), QStringLiteral("400")}));
    QThread::msleep(800);
    fixture.closeWriteChannel();
    ASSERT_TRUE(vesk::test::ended(fixture));
    const ProbeRun run = recording.finish();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.trimmed(), QStringLiteral("stopped: ") + ScreenStream::windowClosedSentence());

    const media::Asset asset = media::Asset::probe(file("window.mp4"));
    EXPECT_EQ(asset.uprightSize(), QSize(200, 120));
    EXPECT_LT(asset.duration().seconds(), 10); // ended with the window, not after 30 s
    // After the move the window's own pixels are still what is recorded, not the black it left behind, nor the
    // window over it, nor black beyond the screen's edge.
    for (const QPoint point : {QPoint(30, 30), QPoint(100, 60), QPoint(180, 100)}) {
        const QColor late = colourAt(file("window.mp4"), asset.duration().seconds() - 0.2, point);
        EXPECT_TRUE(near(late, orange, 6)) << late.name().toStdString() << " at " << point.x() << "," << point.y();
    }
}

TEST_F(ScreenRecording, ALostDisplayEndsTheStreamWithItsSentenceAndKeepsTheFile)
{
    ProbeProcess recording(x->environment(), {QStringLiteral("--display"), QStringLiteral("--seconds"), QStringLiteral("30"),
                                              QStringLiteral("--announce"), QStringLiteral("--out"), file("lost.mp4")});
    ASSERT_TRUE(recording.waitUntilRecording());
    QThread::msleep(1000);
    x.reset();
    const ProbeRun run = recording.finish();
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.trimmed(), QStringLiteral("stopped: ") + ScreenStream::connectionLostSentence());
    EXPECT_GT(media::Asset::probe(file("lost.mp4")).duration().seconds(), 0.3);
}

} // namespace screen_recording_test

// The microphone check tells a sound server that is not running from one that refuses the input.
TEST(MicrophoneAccess, ASoundServerThatIsNotRunningIsNotARefusal)
{
    auto pulse = std::make_unique<PulseAudioSession>();
    ASSERT_TRUE(pulse->isRunning());
    pulse->serveThisProcess();
    EXPECT_EQ(MicrophoneAccess::ask(), MicrophoneAccess::Answer::granted);
    // The stopped server's address, not whatever served before.
    const QByteArray stopped = qgetenv("PULSE_SERVER");
    pulse.reset();
    const QByteArray before = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", stopped);
    EXPECT_EQ(MicrophoneAccess::ask(), MicrophoneAccess::Answer::noSoundServer);
    if (before.isNull()) qunsetenv("PULSE_SERVER");
    else qputenv("PULSE_SERVER", before);
}

// A sound server that is stopped (kill -STOP) takes the connection and answers nothing: the microphone check
// does not wait for the client library's own 30 s to say so and refuses nothing, and a source given a time to
// answer in says the server did not answer; let go, the server answers both again.
TEST(MicrophoneAccess, AStoppedSoundServerIsNotAnsweringNotARefusal)
{
    PulseAudioSession pulse;
    ASSERT_TRUE(pulse.isRunning());
    pulse.serveThisProcess();
    pulse.hold(true);
    auto letGo = qScopeGuard([&] { pulse.hold(false); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(MicrophoneAccess::ask(), MicrophoneAccess::Answer::unanswered);
    EXPECT_LT(clock.elapsed(), 20000) << "the check waited for the client library's time-out";
    media::PulseAudioSource source(media::PulseAudioSource::Device::SystemAudio, QStringLiteral("Vesk"),
                                   [](std::chrono::nanoseconds, std::span<const float>) {}, {});
    try {
        source.start(std::chrono::milliseconds(500));
        ADD_FAILURE() << "a stopped server started a recording";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "Vesk could not record system audio: the sound server did not answer. This recording has no system audio.");
    }
    EXPECT_TRUE(source.serverSilent());
    letGo.dismiss();
    pulse.hold(false);
    EXPECT_EQ(MicrophoneAccess::ask(), MicrophoneAccess::Answer::granted);
    source.start(std::chrono::milliseconds(20000));
    EXPECT_FALSE(source.serverSilent());
    source.stop();
}

// The sound server stops while the microphone is recorded: the source says so once, with the moment, after the
// sound it had delivered.
TEST(LostSound, AStoppedSoundServerIsReportedWithItsMoment)
{
    auto pulse = std::make_unique<PulseAudioSession>();
    ASSERT_TRUE(pulse->isRunning());
    pulse->serveThisProcess();
    ASSERT_TRUE(pulse->playTone(440));
    std::mutex lock;
    std::condition_variable changed;
    qint64 samples = 0;
    std::vector<media::PulseAudioSource::Loss> losses;
    media::PulseAudioSource source(
        media::PulseAudioSource::Device::Microphone, QStringLiteral("test"),
        [&](std::chrono::nanoseconds, std::span<const float> delivered) {
            std::lock_guard guard(lock);
            samples += qint64(delivered.size());
            changed.notify_all();
        },
        [&](const media::PulseAudioSource::Loss& loss) {
            std::lock_guard guard(lock);
            losses.push_back(loss);
            changed.notify_all();
        });
    source.start();
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return samples > 0; })) << "no sound came";
    guard.unlock();
    const auto stopped = std::chrono::steady_clock::now().time_since_epoch();
    pulse.reset();
    guard.lock();
    ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(20), [&] { return !losses.empty(); })) << "the loss was not told";
    const media::PulseAudioSource::Loss loss = losses.front();
    guard.unlock();
    source.stop();
    EXPECT_EQ(losses.size(), size_t(1));
    EXPECT_EQ(loss.device, media::PulseAudioSource::Device::Microphone);
    EXPECT_EQ(loss.reason, QStringLiteral("The sound server stopped"));
    EXPECT_EQ(loss.sound(), QStringLiteral("microphone audio"));
    EXPECT_GE(loss.hostTime, stopped);
    EXPECT_LT(loss.hostTime - stopped, std::chrono::seconds(10));
}

// Vesk's own player sounds a 1 kHz tone and another program a 440 Hz tone while system audio is recorded on a
// private sound server: the recording holds the other program's tone and not Vesk's own.
TEST(OwnSound, VesksOwnPlaybackIsLeftOutOfTheRecordedSystemAudio)
{
    PulseAudioSession pulse;
    ASSERT_TRUE(pulse.isRunning());
    pulse.serveThisProcess();
    // The player keeps seconds of the tone with the server: from a short buffer a busy machine let the sink run
    // dry for moments, after which the tone went on out of step with itself and cancelled itself over the window.
    ASSERT_TRUE(pulse.playTone(440, 60, std::nullopt));
    const std::unique_ptr<media::PulseAudioOutput> player = media::PulseAudioOutput::connect();
    ASSERT_TRUE(player);
    double phase = 0;
    ASSERT_TRUE(player->start([&phase](float* samples, size_t frames) {
        for (size_t i = 0; i < frames; ++i) {
            samples[2 * i] = samples[2 * i + 1] = float(0.5 * std::sin(phase));
            phase += 2 * M_PI * 1000 / media::PulseAudioSource::sampleRate;
        }
    }));
    std::mutex lock;
    std::vector<float> left;
    media::PulseAudioSource source(
        media::PulseAudioSource::Device::SystemAudio, QStringLiteral("test"),
        [&](std::chrono::nanoseconds, std::span<const float> samples) {
            std::lock_guard guard(lock);
            for (size_t i = 0; i + 1 < samples.size(); i += 2) left.push_back(samples[i]);
        },
        {});
    source.start();
    QThread::msleep(1500);
    source.stop();
    player->stop();

    // The tone's strength in the recording after its first 0.3 s: the root mean square of a sine of that frequency.
    const auto strength = [&](double frequency) {
        const size_t from = media::PulseAudioSource::sampleRate * 3 / 10;
        double re = 0, im = 0;
        for (size_t i = from; i < left.size(); ++i) {
            const double angle = 2 * M_PI * frequency * double(i) / media::PulseAudioSource::sampleRate;
            re += left[i] * std::cos(angle);
            im += left[i] * std::sin(angle);
        }
        return std::sqrt(re * re + im * im) * std::sqrt(2.0) / double(left.size() - from);
    };
    ASSERT_GT(left.size(), size_t(media::PulseAudioSource::sampleRate));
    // A busy machine leaves gaps in either tone, so the other program's counts as heard well below its full
    // strength of 0.35; Vesk's own, played as strong, stays far below it.
    const double heard = strength(440);
    std::printf("440 Hz %.3f, 1 kHz %.4f\n", heard, strength(1000));
    EXPECT_GT(heard, 0.02) << "the other program's tone";
    EXPECT_LT(strength(1000), heard / 10) << "Vesk's own tone";
}
