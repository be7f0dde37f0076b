#include "support/MediaFixture.h"

#include "platform/media/VideoWriter.h"

#include <QPainter>

#include <cmath>

namespace vesk::test {

namespace {

constexpr int bits = 10;

} // namespace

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

QString MediaFixture::write(const QString& path) const
{
    media::VideoWriter::Settings settings;
    settings.size = size;
    settings.frameRate = frameRate;
    settings.audioTracks = int(tones.size());
    settings.rotation = rotation;
    settings.preset = preset;
    media::VideoWriter writer(path, settings);
    const qint64 scale = 60000;
    const qint64 step = std::llround(scale / frameRate);
    // A file of sound only (no size) has no pictures to draw.
    const int pictures = size.isEmpty() ? 0 : frames;
    for (int i = 0; i < pictures; ++i) writer.addFrame(picture(firstIndex + i, size), media::Time(i * step, scale));
    for (size_t track = 0; track < tones.size(); ++track) {
        const Tone& tone = tones[track];
        const int total = int(std::lround(tone.duration * settings.sampleRate));
        std::vector<float> samples(size_t(total) * 2);
        for (int i = 0; i < total; ++i) {
            const float value = float(0.5 * std::sin(2 * M_PI * tone.frequency * i / settings.sampleRate));
            samples[size_t(i) * 2] = samples[size_t(i) * 2 + 1] = value;
        }
        writer.addAudio(int(track), media::Time::fromSeconds(tone.start, settings.sampleRate), samples);
    }
    // Without an end the last picture lasts one frame, and sound may run on past it.
    writer.finish();
    return path;
}

} // namespace vesk::test
