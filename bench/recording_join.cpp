// What Stop costs a take with system audio and the microphone, against the take's length: the take's sound,
// encoded while it was recorded, is completed, and the parts' pictures (640 × 360 at 30 fps) are joined with it,
// every packet copied. Beside it, ffmpeg doing the same copy (the parts' pictures through its concat demuxer, the
// take's sound tracks from its file), and ffmpeg doing what Stop did before the sound was encoded live: the
// pictures copied while both sources' sound is decoded and encoded again with their mix, from parts that held it.
//   bench_recording_join [seconds of each part, parts]...   (by default 10 1, 60 1, 60 3, 600 1)
// Figures: wall time and CPU time (all threads; children for ffmpeg).
#include "Measure.h"
#include "platform/media/Joiner.h"
#include "platform/media/TakeSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

using namespace vesk;
using namespace vesk::bench;

namespace {

// A part of `seconds` as the recorder writes it now (pictures only), or as it wrote it before (with both sources'
// sound tracks).
bool writePart(const QString& path, int seconds, bool withSound)
{
    const QString length = QString::number(seconds);
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=640x360:rate=30:duration=") + length};
    if (withSound) {
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length
                  << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << QStringLiteral("sine=frequency=660:sample_rate=48000:duration=") + length
                  << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-map") << QStringLiteral("2:a")
                  << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-ac") << QStringLiteral("2");
    }
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast") << QStringLiteral("-bf")
              << QStringLiteral("0") << path;
    return ffmpeg(arguments);
}

// The take's sound as the recorder leaves it at Stop: two sources and their mix, encoded up to the end, not yet
// completed.
std::unique_ptr<media::TakeSound> recordedSound(const QString& path, int seconds)
{
    auto sound = std::make_unique<media::TakeSound>(path, std::vector<QString>{QStringLiteral("System audio"), QStringLiteral("Microphone")});
    const int rate = media::TakeSound::sampleRate;
    std::vector<float> block(size_t(rate / 10) * 2);
    for (qint64 at = 0; at < qint64(seconds) * rate; at += rate / 10) {
        for (int source = 0; source < 2; ++source) {
            const double frequency = source == 0 ? 440 : 660;
            for (size_t i = 0; i < block.size() / 2; ++i) {
                block[2 * i] = block[2 * i + 1] = float(0.4 * std::sin(2 * std::numbers::pi * frequency * double(at + qint64(i)) / rate));
            }
            sound->add(source, at, block);
        }
    }
    sound->endPart(qint64(seconds) * rate);
    return sound;
}

QString concatList(const QTemporaryDir& dir, const QString& name, const QStringList& parts)
{
    QFile list(dir.filePath(name));
    if (!list.open(QIODevice::WriteOnly)) return {};
    QTextStream(&list) << "file '" << parts.join(QStringLiteral("'\nfile '")) << "'\n";
    return list.fileName();
}

void measureTake(int seconds, int count)
{
    QTemporaryDir dir;
    QStringList parts;
    QStringList oldParts;
    for (int i = 0; i < count; ++i) {
        parts.append(dir.filePath(QStringLiteral("part-%1.mp4").arg(i)));
        oldParts.append(dir.filePath(QStringLiteral("old-part-%1.mp4").arg(i)));
        if (!writePart(parts.back(), seconds, false) || !writePart(oldParts.back(), seconds, true)) return;
    }
    const QString soundPath = dir.filePath(QStringLiteral("sound.mp4"));
    std::unique_ptr<media::TakeSound> sound = recordedSound(soundPath, seconds * count);
    const QString take = QStringLiteral("%1 x %2 s").arg(count).arg(seconds);

    const Cost ours = measure(RUSAGE_SELF, [&] {
        sound->finish();
        media::Joiner::join(parts, dir.filePath(QStringLiteral("joined.mp4")), media::Joiner::Sound{soundPath});
    });
    std::printf("%-10s sound completed, pictures and sound copied:             %8.0f ms wall %8.0f ms CPU\n", qPrintable(take), ours.wall, ours.cpu);

    const QString list = concatList(dir, QStringLiteral("parts.txt"), parts);
    const Cost copied = measure(RUSAGE_CHILDREN, [&] {
        ffmpeg({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), list,
                QStringLiteral("-i"), soundPath, QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-t"), QString::number(seconds * count),
                dir.filePath(QStringLiteral("copied.mp4"))});
    });
    std::printf("%-10s ffmpeg, the same packets copied:                        %8.0f ms wall %8.0f ms CPU\n", qPrintable(take), copied.wall, copied.cpu);

    const QString oldList = concatList(dir, QStringLiteral("old-parts.txt"), oldParts);
    const Cost encoded = measure(RUSAGE_CHILDREN, [&] {
        ffmpeg({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), oldList,
                QStringLiteral("-filter_complex"), QStringLiteral("[0:a:0][0:a:1]amix=inputs=2:normalize=0[mix]"),
                QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("[mix]"), QStringLiteral("-map"), QStringLiteral("0:a:0"),
                QStringLiteral("-map"), QStringLiteral("0:a:1"), QStringLiteral("-c:v"), QStringLiteral("copy"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                QStringLiteral("-b:a"), QStringLiteral("160k"), dir.filePath(QStringLiteral("encoded.mp4"))});
    });
    std::printf("%-10s before: ffmpeg, pictures copied, sound and mix encoded:  %8.0f ms wall %8.0f ms CPU\n", qPrintable(take), encoded.wall, encoded.cpu);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::vector<std::pair<int, int>> takes{{10, 1}, {60, 1}, {60, 3}, {600, 1}};
    if (argc > 2) {
        takes.clear();
        for (int i = 1; i + 1 < argc; i += 2) {
            takes.emplace_back(std::max(1, QString::fromLocal8Bit(argv[i]).toInt()), std::max(1, QString::fromLocal8Bit(argv[i + 1]).toInt()));
        }
    }
    std::printf("takes of 640 x 360 at 30 fps with two sound sources; the time Stop costs\n");
    for (const auto& [seconds, parts] : takes) measureTake(seconds, parts);
    return 0;
}
