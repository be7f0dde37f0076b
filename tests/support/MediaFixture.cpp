/*
 * Builds videos and sounds whose content a test can recognise after decoding. Each numbered
 * picture carries its index as a row of black and white cells that can be read back, and tones are
 * computed as stereo sine waves. The same settings, frames, times and samples feed a finished file
 * and one copied while its writer is still open; the tones can also be stored alone as a take's
 * sound.
 */
#include "support/MediaFixture.h"

#include "platform/media/VideoWriter.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <span>

namespace vesk::test {

namespace {

// Ten cells tell 0 to 1023 apart; a higher index loses its upper bits, so 1024 reads back as 0.
constexpr int bits = 10;

} // namespace

// The lower half holds the index with its lowest bit at the left: 5 gives white, black, white,
// then seven black cells. The red block in the upper left makes a turned or mirrored picture
// visible.
QImage MediaFixture::picture(int index, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(96, 96, 96));
    QPainter painter(&image);
    const double column = size.width() / double(bits);
    const double half = size.height() / 2.0;
    painter.fillRect(QRectF(0, 0, column * 2, half), Qt::red);
    for (int bit = 0; bit < bits; ++bit) {
        const bool on = (index >> bit) & 1;
        painter.fillRect(QRectF(column * bit, half, column, half), on ? Qt::white : Qt::black);
    }
    return image;
}

// Samples the middle of each cell, away from edges that compression blurs: in a picture 640 wide,
// bit 2 is read at x 160. A gray from 61 to 200 is neither black nor white and makes the whole
// answer -1, as the bare background of 96 does.
int MediaFixture::indexOf(const QImage& image)
{
    const double column = image.width() / double(bits);
    const int y = int(image.height() * 0.75);
    int index = 0;
    for (int bit = 0; bit < bits; ++bit) {
        const int gray = qGray(image.pixel(int(column * (bit + 0.5)), y));
        if (gray > 200) index |= 1 << bit;
        else if (gray > 60) return -1;
    }
    return index;
}

media::VideoWriter::Settings MediaFixture::settings() const
{
    media::VideoWriter::Settings settings;
    settings.size = size;
    settings.frameRate = frameRate;
    settings.audioTracks = int(tones.size());
    settings.rotation = rotation;
    settings.preset = preset;
    return settings;
}

// Left and right are interleaved with the same value, at half of full scale. Half a second at
// 48000 gives 24000 steps, so 48000 floats.
std::vector<float> MediaFixture::samples(const Tone& tone, int sampleRate)
{
    const int total = int(std::lround(tone.duration * sampleRate));
    std::vector<float> samples(size_t(total) * 2);
    for (int i = 0; i < total; ++i) {
        const float value = float(0.5 * std::sin(2 * M_PI * tone.frequency * i / sampleRate));
        samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = value;
    }
    return samples;
}

// Set times come first; an index past them is counted in whole ticks of 1/60000 second. At 30
// frames a second one frame is 2000 ticks, so frame 3 stands at 6000, or 0.1 seconds.
media::Time MediaFixture::frameTime(int index) const
{
    if (index < int(times.size())) return times[size_t(index)];
    const qint64 scale = 60000;
    return media::Time(index * std::llround(scale / frameRate), scale);
}

QImage MediaFixture::frame(int index) const
{
    if (!colour) return picture(firstIndex + index, size);
    QImage plain(size, QImage::Format_RGB32);
    plain.fill(*colour);
    return plain;
}

QString MediaFixture::write(const QString& path) const
{
    const media::VideoWriter::Settings settings = this->settings();
    media::VideoWriter writer(path, settings);
    // A file of sound only (no size) has no pictures to draw.
    const int pictures = size.isEmpty() ? 0 : times.empty() ? frames : int(times.size());
    for (int i = 0; i < pictures; ++i) writer.addFrame(frame(i), frameTime(i));
    for (size_t track = 0; track < tones.size(); ++track) {
        const Tone& tone = tones[track];
        writer.addAudio(int(track), media::Time::fromSeconds(tone.start, settings.sampleRate), samples(tone, settings.sampleRate));
    }
    // Without an end the last picture lasts one frame, and sound may run on past it.
    writer.finish(end > 0 ? media::Time::fromSeconds(end, 60000) : media::Time::invalid());
    return path;
}

QString MediaFixture::writeCutShort(const QString& path) const
{
    media::VideoWriter::Settings settings = this->settings();
    settings.fragmented = true;
    settings.prompt = true;
    // Declared outside the block so that the writer is destroyed before the folder it writes in is
    // deleted.
    const QTemporaryDir beside;
    {
        media::VideoWriter writer(beside.filePath(QStringLiteral("never.mp4")), settings);
        std::vector<std::vector<float>> sound;
        for (const Tone& tone : tones) sound.push_back(samples(tone, settings.sampleRate));
        for (int i = 0; i < frames; ++i) {
            writer.addFrame(frame(i), frameTime(i));
            // The sound of this frame's stretch, as a recording hands it over.
            for (size_t track = 0; track < tones.size(); ++track) {
                // Both ends are rounded from frame times, so one frame's end is the next one's
                // start, with no gap or overlap: at 30 frames a second and 48000 samples, frame 1
                // takes 1600 up to 3200. They count from the tone's start and are negative before
                // it, which the clamp turns into 0.
                const qint64 from = std::llround((frameTime(i).seconds() - tones[track].start) * settings.sampleRate);
                const qint64 to = std::llround((frameTime(i + 1).seconds() - tones[track].start) * settings.sampleRate);
                const qint64 first = std::clamp<qint64>(from, 0, qint64(sound[track].size() / 2));
                const qint64 last = std::clamp<qint64>(to, 0, qint64(sound[track].size() / 2));
                // The tone has not begun yet or is already over in this frame.
                if (last <= first) continue;
                writer.addAudio(int(track), media::Time::fromSeconds(tones[track].start, settings.sampleRate) + media::Time(first, settings.sampleRate),
                                std::span<const float>(sound[track]).subspan(size_t(first) * 2, size_t(last - first) * 2));
            }
        }
        // The working file's name starts with a dot, so it is listed only with the Hidden filter.
        // The copy is made before the writer goes, without finish being called. An empty path
        // comes back unless exactly one such file is found and copied; QFile::copy does not
        // overwrite, so the target must not exist.
        const QStringList written = QDir(beside.path()).entryList({QStringLiteral(".vesk-write-*")}, QDir::Files | QDir::Hidden);
        if (written.size() != 1 || !QFile::copy(QDir(beside.path()).filePath(written.first()), path)) return {};
    }
    return path;
}

std::shared_ptr<media::TakeSound> MediaFixture::takeSound(const QString& path) const
{
    std::vector<QString> names;
    for (size_t track = 0; track < tones.size(); ++track) names.push_back(QStringLiteral("Source %1").arg(track + 1));
    auto take = std::make_shared<media::TakeSound>(path, names);
    const int rate = media::TakeSound::sampleRate;
    for (size_t track = 0; track < tones.size(); ++track) {
        take->add(int(track), std::llround(tones[track].start * rate), samples(tones[track], rate));
    }
    // Without a set end the part lasts until the frame after the last would start: 30 frames at 30
    // a second, with no times set, give 1 second.
    const double length = end > 0 ? end : frameTime(frames).seconds();
    take->endPart(std::llround(length * rate));
    return take;
}

QString MediaFixture::writeTakeSound(const QString& path) const
{
    takeSound(path)->finish();
    return path;
}

} // namespace vesk::test
