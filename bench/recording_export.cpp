// Costs of exporting a recording against the ffmpeg command line on the same machine and the same input:
//   mp4: a 1920 × 1080 recording at 30 fps with sound, framed (padding, shadow, rounded corners), with a moving
//        cursor and two zooms, to MP4 at preset medium, crf 18 (RecordingExport; ffmpeg with scale, pad and
//        overlay of a moving block, same preset and crf, AAC sound);
//   mp4 size: its first 10 s unframed at preset medium, crf 18, written as before (no B-frames, a keyframe
//        every 2 s) and as now, and by ffmpeg: file size, SSIM and PSNR against the recording;
//   gif: 10 s of it at 960 px and 15 fps (RecordingExport; ffmpeg's palettegen and paletteuse per frame), with
//        the file size and the mean colour error of the frames against the decoded source.
//   bench_recording_export [seconds of the recording, 60 by default]
// Figures: wall time and CPU time (all threads; children for ffmpeg), and our/ffmpeg ratios.
#include "Measure.h"
#include "platform/media/Asset.h"
#include "platform/media/Composition.h"
#include "platform/media/ExportSession.h"
#include "platform/media/FrameSource.h"
#include "platform/media/VideoWriter.h"
#include "recording/edit/RecordingCanvasInstruction.h"
#include "recording/edit/RecordingExport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::bench;
using media::Time;

namespace {

constexpr QSize recordingSize(1920, 1080);

// A screen-like picture: a window with text over a gradient and a block that moves every frame.
QImage screen(int frame)
{
    QImage image(recordingSize, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, recordingSize.width(), recordingSize.height());
    gradient.setColorAt(0, QColor(30, 48, 70));
    gradient.setColorAt(1, QColor(122, 240, 189));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(120, 100, 900, 700), QColor(245, 245, 245));
    painter.setPen(Qt::black);
    for (int line = 0; line < 24; ++line) {
        painter.drawText(140, 140 + line * 26, QStringLiteral("Line %1 of a window being recorded, second %2").arg(line).arg(frame / 30));
    }
    painter.fillRect(QRect(1100 + (frame % 300) * 2, 300 + (frame % 300), 240, 160), QColor(220, 60, 60));
    return image;
}

QString makeRecording(const QString& path, int seconds)
{
    media::VideoWriter::Settings settings;
    settings.size = recordingSize;
    settings.preset = QStringLiteral("ultrafast");
    settings.audioTracks = 1;
    media::VideoWriter writer(path, settings);
    std::vector<float> tone(2 * 48000);
    for (size_t i = 0; i < tone.size() / 2; ++i) tone[2 * i] = tone[2 * i + 1] = float(0.2 * std::sin(2 * M_PI * 440 * double(i) / 48000));
    for (int i = 0; i < seconds * 30; ++i) {
        if (i % 30 == 0) writer.addAudio(0, Time(i / 30, 1), tone);
        writer.addFrame(screen(i), Time(i, 30));
    }
    writer.finish(Time(seconds, 1));
    return path;
}

RecordingPointerPlan circlingPointer(const RecordingEdits& edits)
{
    RecordingPointerTrack track;
    track.duration = edits.sourceDuration();
    RecordingPointerSection section;
    section.end = edits.sourceDuration();
    for (double t = 0; t < section.end; t += 1.0 / 60) {
        section.samples.append({t, 0.5 + 0.3 * std::cos(t), 0.5 + 0.3 * std::sin(t), true});
    }
    section.clicks = {{5, 0.5, 0.5, 0}};
    track.sections = {section};
    return RecordingPointerPlan(track, {true, 1.5, true, true, RecordingPointerOptions::Style::arrow}, edits);
}

RecordingZoomPlan twoZooms(const RecordingEdits& edits)
{
    const double length = edits.sourceDuration();
    QList<RecordingZoomClip> clips;
    // 10 to 18 s at 2× and 30 to 40 s at 1.5× for a minute.
    for (const auto& [start, end, scale] : {std::tuple{length / 6, length * 18 / 60, 2.0}, std::tuple{length / 2, length * 40 / 60, 1.5}}) {
        RecordingZoomClip clip;
        clip.start = start;
        clip.end = end;
        clip.scale = scale;
        clip.focus = {{QUuid::createUuid(), start, 0.3, 0.3}, {QUuid::createUuid(), (start + end) / 2, 0.7, 0.6}};
        clips.append(clip);
    }
    return RecordingZoomPlan(RecordingZoomTrack{true, clips}, edits);
}

// Mean absolute difference per colour channel (0...255) of each GIF frame against the source frame it shows,
// taking the closest of the source frames next to its time, as both writers may round a time differently.
double meanColourError(const QString& gif, const media::Asset& asset, double start, double fps)
{
    media::FrameSource source(asset, QSize(960, 960));
    QImageReader reader(gif);
    double total = 0;
    int frames = 0;
    for (int i = 0; i < reader.imageCount(); ++i) {
        const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
        double best = 1e9;
        for (int step = -1; step <= 1; ++step) {
            const QImage reference = source.frame(Time::fromSeconds(start + i / fps + step / 30.0, 60000))
                                         .image.scaled(frame.size())
                                         .convertToFormat(QImage::Format_RGB32);
            double sum = 0;
            for (int y = 0; y < frame.height(); ++y) {
                const auto* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
                const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
                for (int x = 0; x < frame.width(); ++x) {
                    sum += std::abs(qRed(a[x]) - qRed(b[x])) + std::abs(qGreen(a[x]) - qGreen(b[x])) + std::abs(qBlue(a[x]) - qBlue(b[x]));
                }
            }
            best = std::min(best, sum / (3.0 * frame.width() * frame.height()));
        }
        total += best;
        ++frames;
    }
    return frames ? total / frames : 0;
}

// SSIM and PSNR of a movie's pictures against the first `seconds` of the recording, as ffmpeg measures them.
QString quality(const QString& movie, const QString& recording, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-nostats"), QStringLiteral("-i"), movie, QStringLiteral("-t"), QString::number(seconds),
                                            QStringLiteral("-i"), recording, QStringLiteral("-lavfi"),
                                            QStringLiteral("[0:v]split[a][b];[1:v]split[c][d];[a][c]ssim;[b][d]psnr"), QStringLiteral("-f"),
                                            QStringLiteral("null"), QStringLiteral("-")});
    ffmpeg.waitForFinished(-1);
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    const QRegularExpressionMatch ssim = QRegularExpression(QStringLiteral("SSIM .*All:([0-9.]+)")).match(log);
    const QRegularExpressionMatch psnr = QRegularExpression(QStringLiteral("PSNR .*average:([0-9.inf]+)")).match(log);
    return QStringLiteral("SSIM %1, PSNR %2 dB").arg(ssim.captured(1), psnr.captured(1));
}

void report(const char* name, const Cost& ours, const Cost* theirs)
{
    std::printf("%-4s ours %8.0f ms wall %8.0f ms cpu", name, ours.wall, ours.cpu);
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
    const int seconds = argc > 1 ? std::max(12, std::atoi(argv[1])) : 60;
    QTemporaryDir dir;
    const auto file = [&](const QString& name) { return dir.filePath(name); };
    const bool compare = !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();

    const QString recording = makeRecording(file(QStringLiteral("recording.mp4")), seconds);
    const media::Asset asset = media::Asset::probe(recording);
    const double duration = asset.duration().seconds();
    const RecordingEdits whole(duration, 30, {{QUuid::createUuid(), 0, duration}});
    VideoTrimRange range(duration, 30);

    // One framed frame with cursor and zoom, drawn 100 times on one thread.
    {
        RecordingCanvasOptions framing;
        framing.enabled = true;
        const RecordingCanvasInstruction instruction(asset.duration(), framing,
                                                     RecordingCanvasGeometry(QSizeF(recordingSize), framing),
                                                     circlingPointer(whole), twoZooms(whole));
        const QImage picture = screen(0);
        const Cost draw = measure(RUSAGE_SELF, [&] {
            for (int i = 0; i < 100; ++i) instruction.render(picture, duration * 15 / 60 + i / 30.0);
        });
        std::printf("draw %.1f ms wall %.1f ms cpu per framed frame\n", draw.wall / 100, draw.cpu / 100);
    }

    // MP4 size and quality: the first 10 s as they are (no framing, cursor or zoom), at preset medium and crf
    // 18: written as before (no B-frames, a keyframe every 2 s, as recordings still are), as written now for
    // sharing, and by ffmpeg.
    {
        media::ExportSession::Settings settings;
        settings.range = media::TimeRange{Time::zero(), Time(10, 1)};
        const QString before = file(QStringLiteral("before.mp4"));
        const QString now = file(QStringLiteral("now.mp4"));
        const QString theirs = file(QStringLiteral("theirs-plain.mp4"));
        media::ExportSession::run(media::Composition::whole(asset), before, settings);
        settings.forSharing = true;
        media::ExportSession::run(media::Composition::whole(asset), now, settings);
        if (compare) {
            ffmpeg({QStringLiteral("-i"), recording, QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                    QStringLiteral("-preset"), QStringLiteral("medium"), QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-pix_fmt"),
                    QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"), theirs});
        }
        for (const auto& [name, movie] : {std::pair{"before", before}, std::pair{"now", now}, std::pair{"ffmpeg", theirs}}) {
            if (!QFileInfo::exists(movie)) continue;
            std::printf("mp4 10 s plain, %-6s %7.2f MB  %s\n", name, double(QFileInfo(movie).size()) / 1e6,
                        qPrintable(quality(movie, recording, 10)));
        }
        std::fflush(stdout);
    }

    // MP4: framed on the default canvas (2092 × 1252, the video 1870 × 1052 at 111, 100), cursor, two zooms.
    RecordingCanvasOptions framed;
    framed.enabled = true;
    const Cost mp4 = measure(RUSAGE_SELF, [&] {
        RecordingExport::exportRange(recording, file(QStringLiteral("ours.mp4")), range, RecordingExport::Format::mp4(), framed,
                                     std::nullopt, circlingPointer(whole), twoZooms(whole));
    });
    Cost mp4Theirs;
    if (compare) {
        mp4Theirs = measure(RUSAGE_CHILDREN, [&] {
            ffmpeg({QStringLiteral("-i"), recording, QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=white:s=24x36:r=30"), QStringLiteral("-filter_complex"),
                    QStringLiteral("[0:v]scale=1870:1052,pad=2092:1252:111:100:color=0x5ac2a3[f];"
                                   "[f][1:v]overlay=x='1000+500*cos(t)':y='600+300*sin(t)':shortest=1"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("medium"),
                    QStringLiteral("-crf"), QStringLiteral("18"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                    file(QStringLiteral("theirs.mp4"))});
        });
    }
    report("mp4", mp4, compare ? &mp4Theirs : nullptr);

    // GIF: 10 s from the first sixth on, 960 px, 15 fps, nothing drawn.
    const double start = std::floor(duration / 6);
    range.start = start;
    range.end = start + 10;
    const QString ours = file(QStringLiteral("ours.gif"));
    const Cost gif = measure(RUSAGE_SELF, [&] {
        RecordingExport::exportRange(recording, ours, range, RecordingExport::Format::gifWith({960, 15}), {}, std::nullopt,
                                     std::nullopt, std::nullopt);
    });
    const QString theirs = file(QStringLiteral("theirs.gif"));
    Cost gifTheirs;
    if (compare) {
        gifTheirs = measure(RUSAGE_CHILDREN, [&] {
            ffmpeg({QStringLiteral("-ss"), QString::number(start), QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("-i"),
                    recording, QStringLiteral("-filter_complex"),
                    QStringLiteral("fps=15,scale=960:540,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1"),
                    QStringLiteral("-loop"), QStringLiteral("0"), theirs});
        });
    }
    report("gif", gif, compare ? &gifTheirs : nullptr);
    std::printf("gif  ours %lld bytes, mean colour error %.2f", QFileInfo(ours).size(), meanColourError(ours, asset, start, 15));
    if (compare) std::printf(" | ffmpeg %lld bytes, mean colour error %.2f", QFileInfo(theirs).size(), meanColourError(theirs, asset, start, 15));
    std::printf("\n");
    return 0;
}
