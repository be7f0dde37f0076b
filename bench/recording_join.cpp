// Cost of joining the parts of a paused recording: three parts of 640 × 360 at 30 fps with system audio and the
// microphone (two sound tracks), joined into one movie whose sound is encoded again as one run (the sources'
// tracks and their mix) while the pictures are copied. For reference, ffmpeg's concat demuxer copying every
// packet of the same parts (sound with its seams), and ffmpeg encoding one source's sound of the whole take.
//   bench_recording_join [seconds of each part, 60 by default]
// Figures: wall time and CPU time (all threads; children for ffmpeg).
#include "Measure.h"
#include "platform/media/Joiner.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace vesk;
using namespace vesk::bench;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 60;
    QTemporaryDir dir;
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const QString part = dir.filePath(QStringLiteral("part-%1.mp4").arg(i));
        const QString length = QString::number(seconds);
        if (!ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=640x360:rate=30:duration=") + length,
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=48000:duration=") + length,
                     QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=660:sample_rate=48000:duration=") + length,
                     QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"), QStringLiteral("-map"), QStringLiteral("2:a"),
                     QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-bf"),
                     QStringLiteral("0"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-ac"), QStringLiteral("2"), part})) {
            return 1;
        }
        parts.append(part);
    }
    std::printf("3 parts of %d s, 640 x 360 at 30 fps, two sound sources\n", seconds);

    const Cost ours = measure(RUSAGE_SELF, [&] { media::Joiner::join(parts, dir.filePath(QStringLiteral("joined.mp4"))); });
    std::printf("join (pictures copied, sound encoded again, with the mix): %8.0f ms wall %8.0f ms CPU\n", ours.wall, ours.cpu);

    QFile list(dir.filePath(QStringLiteral("parts.txt")));
    if (!list.open(QIODevice::WriteOnly)) return 1;
    QTextStream(&list) << "file '" << parts.join(QStringLiteral("'\nfile '")) << "'\n";
    list.close();
    const Cost copied = measure(RUSAGE_CHILDREN, [&] {
        ffmpeg({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), list.fileName(),
                QStringLiteral("-map"), QStringLiteral("0"), QStringLiteral("-c"), QStringLiteral("copy"), dir.filePath(QStringLiteral("copied.mp4"))});
    });
    std::printf("ffmpeg concat, every packet copied:                       %8.0f ms wall %8.0f ms CPU\n", copied.wall, copied.cpu);
    const Cost encoded = measure(RUSAGE_CHILDREN, [&] {
        ffmpeg({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"), list.fileName(),
                QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("160k"),
                dir.filePath(QStringLiteral("sound.m4a"))});
    });
    std::printf("ffmpeg, one source's sound of the take encoded again:     %8.0f ms wall %8.0f ms CPU\n", encoded.wall, encoded.cpu);
    return 0;
}
