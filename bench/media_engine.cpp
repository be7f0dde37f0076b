// Costs of the media engine against the ffmpeg command line on the same machine and the same inputs:
//   decode: 300 frames of 1920 × 1080 H.264 to 32-bit pictures (FrameSource, in order; ffmpeg to rawvideo bgra);
//   seek:   100 random exact-time frames (FrameSource on one open file; ffmpeg -ss before -i, one run each);
//   encode: 300 pictures of 1920 × 1080 at preset veryfast (VideoWriter from QImages; ffmpeg from the same
//           pictures as raw bgra);
//   join:   ten 10 s parts with sound (Joiner; ffmpeg's concat demuxer with -c copy);
//   gif:    60 pictures of 960 × 540 with a palette each (GifWriter from QImages; ffmpeg's palettegen and
//           paletteuse per frame from the same pictures as raw bgra).
//   bench_media_engine
// Figures: wall time and CPU time (all threads; children for ffmpeg), and our/ffmpeg ratios. Without an
// ffmpeg on the PATH only our figures are printed.
#include "Measure.h"
#include "platform/media/Asset.h"
#include "platform/media/FrameSource.h"
#include "platform/media/GifWriter.h"
#include "platform/media/Joiner.h"
#include "platform/media/VideoWriter.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::bench;
using media::Time;

namespace {

constexpr QSize hd(1920, 1080);

// Screen-like pictures: a gradient, panels, text and a moving block, different every frame.
std::vector<QImage> pictures(int count)
{
    std::vector<QImage> made;
    for (int i = 0; i < count; ++i) {
        QImage image(hd, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, hd.width(), hd.height());
        gradient.setColorAt(0, QColor(30, 48, 70));
        gradient.setColorAt(1, QColor(122, 240, 189));
        painter.fillRect(image.rect(), gradient);
        painter.fillRect(QRect(120, 100, 900, 700), QColor(245, 245, 245));
        painter.setPen(Qt::black);
        for (int line = 0; line < 24; ++line) {
            painter.drawText(140, 140 + line * 26, QStringLiteral("Line %1 of a window being recorded, frame %2").arg(line).arg(i));
        }
        painter.fillRect(QRect(1100 + i * 2, 300 + i, 240, 160), QColor(220, 60, 60));
        made.push_back(image);
    }
    return made;
}

void report(const char* name, const Cost& ours, const Cost* theirs)
{
    std::printf("%-7s ours %8.0f ms wall %8.0f ms cpu", name, ours.wall, ours.cpu);
    if (theirs) {
        std::printf(" | ffmpeg %8.0f ms wall %8.0f ms cpu | ratio %.2f wall %.2f cpu", theirs->wall, theirs->cpu,
                    ours.wall / theirs->wall, ours.cpu / theirs->cpu);
    }
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QTemporaryDir dir;
    const auto file = [&](const QString& name) { return dir.filePath(name); };
    const bool compare = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();

    // Encode: 30 distinct pictures, each used ten times.
    const std::vector<QImage> frames = pictures(30);
    media::VideoWriter::Settings settings;
    settings.size = hd;
    settings.preset = QStringLiteral("veryfast");
    const Cost encode = measure(RUSAGE_SELF, [&] {
        media::VideoWriter writer(file(QStringLiteral("encoded.mp4")), settings);
        for (int i = 0; i < 300; ++i) writer.addFrame(frames[size_t(i % 30)], Time(i, 30));
        writer.finish();
    });
    Cost encodeTheirs;
    if (compare) {
        QFile raw(file(QStringLiteral("frames.raw")));
        raw.open(QIODevice::WriteOnly);
        for (const QImage& image : frames) raw.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        raw.close();
        encodeTheirs = measure(RUSAGE_CHILDREN, [&] {
            ffmpeg({QStringLiteral("-stream_loop"), QStringLiteral("9"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-s"), QStringLiteral("1920x1080"),
                    QStringLiteral("-r"), QStringLiteral("30"), QStringLiteral("-i"), raw.fileName(), QStringLiteral("-c:v"),
                    QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-crf"),
                    QStringLiteral("20"), QStringLiteral("-bf"), QStringLiteral("0"), QStringLiteral("-g"), QStringLiteral("60"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), file(QStringLiteral("theirs.mp4"))});
        });
        QFile::remove(raw.fileName());
    }
    report("encode", encode, compare ? &encodeTheirs : nullptr);

    // Decode the encoded file, in order.
    const media::Asset asset = media::Asset::probe(file(QStringLiteral("encoded.mp4")));
    const Cost decode = measure(RUSAGE_SELF, [&] {
        media::FrameSource source(asset);
        for (int i = 0; i < 300; ++i) source.frame(Time(i, 30));
    });
    Cost decodeTheirs;
    if (compare) {
        decodeTheirs = measure(RUSAGE_CHILDREN, [&] {
            ffmpeg({QStringLiteral("-i"), asset.path(), QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("bgra"), QStringLiteral("/dev/null")});
        });
    }
    report("decode", decode, compare ? &decodeTheirs : nullptr);

    // 100 random exact times.
    std::vector<Time> times;
    QRandomGenerator random(32);
    for (int i = 0; i < 100; ++i) times.push_back(Time(random.bounded(300), 30) + Time(1, 100));
    const Cost seek = measure(RUSAGE_SELF, [&] {
        media::FrameSource source(asset);
        for (const Time& time : times) source.frame(time);
    });
    Cost seekTheirs;
    if (compare) {
        seekTheirs = measure(RUSAGE_CHILDREN, [&] {
            for (const Time& time : times) {
                ffmpeg({QStringLiteral("-ss"), QString::number(time.seconds(), 'f', 6), QStringLiteral("-i"), asset.path(),
                        QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("/dev/null")});
            }
        });
    }
    report("seek", seek, compare ? &seekTheirs : nullptr);

    // Ten 10 s parts with sound: one made, copied.
    {
        settings.preset = QStringLiteral("ultrafast");
        settings.audioTracks = 1;
        media::VideoWriter writer(file(QStringLiteral("part0.mp4")), settings);
        const std::vector<float> second(2 * 48000, 0.1f);
        for (int i = 0; i < 300; ++i) {
            if (i % 30 == 0) writer.addAudio(0, Time(i / 30, 1), second);
            writer.addFrame(frames[size_t(i % 30)], Time(i, 30));
        }
        writer.finish(Time(10, 1));
    }
    QStringList parts{file(QStringLiteral("part0.mp4"))};
    QByteArray list = "file '" + QFile::encodeName(parts.front()) + "'\n";
    for (int i = 1; i < 10; ++i) {
        parts << file(QStringLiteral("part%1.mp4").arg(i));
        QFile::copy(parts.front(), parts.back());
        list += "file '" + QFile::encodeName(parts.back()) + "'\n";
    }
    const Cost join = measure(RUSAGE_SELF, [&] { media::Joiner::join(parts, file(QStringLiteral("joined.mp4"))); });
    Cost joinTheirs;
    if (compare) {
        QFile listFile(file(QStringLiteral("parts.txt")));
        listFile.open(QIODevice::WriteOnly);
        listFile.write(list);
        listFile.close();
        joinTheirs = measure(RUSAGE_CHILDREN, [&] {
            ffmpeg({QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"), QStringLiteral("0"), QStringLiteral("-i"),
                    listFile.fileName(), QStringLiteral("-c"), QStringLiteral("copy"), file(QStringLiteral("theirs-joined.mp4"))});
        });
    }
    report("join", join, compare ? &joinTheirs : nullptr);

    // GIF frames at the export's usual size.
    std::vector<QImage> small;
    for (const QImage& image : frames) small.push_back(image.scaled(960, 540, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const Cost gif = measure(RUSAGE_SELF, [&] {
        media::GifWriter writer(file(QStringLiteral("ours.gif")), QSize(960, 540));
        for (int i = 0; i < 60; ++i) writer.addFrame(small[size_t(i % 30)], 10);
        writer.finish();
    });
    Cost gifTheirs;
    if (compare) {
        QFile raw(file(QStringLiteral("small.raw")));
        raw.open(QIODevice::WriteOnly);
        for (const QImage& image : small) raw.write(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        raw.close();
        gifTheirs = measure(RUSAGE_CHILDREN, [&] {
            ffmpeg({QStringLiteral("-stream_loop"), QStringLiteral("1"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                    QStringLiteral("-pix_fmt"), QStringLiteral("bgra"), QStringLiteral("-s"), QStringLiteral("960x540"),
                    QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-i"), raw.fileName(), QStringLiteral("-filter_complex"),
                    QStringLiteral("split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1"), QStringLiteral("-loop"),
                    QStringLiteral("0"), file(QStringLiteral("theirs.gif"))});
        });
    }
    report("gif", gif, compare ? &gifTheirs : nullptr);
    return 0;
}
