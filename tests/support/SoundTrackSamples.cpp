/*
 * Has ffmpeg decode one sound track to raw mono floats, then measures vectors of such samples. The
 * measurements touch no file or process, but turn positions into seconds and frequencies through
 * the shared sampleRate, so their input must have that rate.
 */
#include "support/SoundTrackSamples.h"

#include "support/ChildProcess.h"

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vesk::test {

std::vector<float> SoundTrackSamples::read(const QString& path, int index)
{
    QProcess ffmpeg;
    // first_pts=0 pins the first sample to the movie's start, so sample 48000 is one second into
    // the movie.
    startWithTest(ffmpeg, QStringLiteral("ffmpeg"),
                   {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-map"), QStringLiteral("0:a:%1").arg(index), QStringLiteral("-af"),
                   QStringLiteral("aresample=%1:async=1:first_pts=0,pan=mono|c0=c0").arg(sampleRate), QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(120000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished();
        return {};
    }
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    // The division drops a trailing partial sample, so the copy below stays within `bytes`.
    std::vector<float> samples(size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

SoundTrackSamples::Drop SoundTrackSamples::longestDrop(const std::vector<float>& samples, float quiet)
{
    Drop longest;
    size_t run = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        run = std::abs(samples[i]) < quiet ? run + 1 : 0;
        // With run = 480 at i = 959, the drop lasts 0.01 s and begins at 480 / 48000 = 0.01 s.
        // Equal runs keep the earliest.
        if (double(run) / sampleRate > longest.seconds) longest = {double(run) / sampleRate, double(i + 1 - run) / sampleRate};
    }
    return longest;
}

double SoundTrackSamples::strength(const std::vector<float>& samples, double frequency, size_t from, size_t count)
{
    // A zero or overlong count means up to the last sample.
    if (count == 0 || from + count > samples.size()) count = samples.size() > from ? samples.size() - from : 0;
    if (count == 0) return 0;
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[from + i] + 2 * std::cos(w) * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) / double(count);
}

std::vector<float> SoundTrackSamples::added(const std::vector<float>& first, const std::vector<float>& second)
{
    std::vector<float> sum(std::min(first.size(), second.size()));
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = first[i] + second[i];
    return sum;
}

} // namespace vesk::test
