// Cost and fidelity of the before/after GIF on two 2560 × 1440 frames (a desktop-like capture, then the
// same with a photo-like overlay on top):
//   ComparisonGIF::encode (libimagequant, a palette per frame, dithered) and the one-palette variant of the
//   same writer, against ffmpeg's palettegen/paletteuse (one palette, and one per frame)
//   when ffmpeg is installed (bench/comparison_gif.sh installs it for the run).
//   bench_comparison_gif [rounds]
// Figures: best-of-rounds wall time (ffmpeg: its CPU time as a child and its wall time, best of rounds),
// the file size, and the mean colour error: the mean absolute difference per channel (0...255) between
// each decoded GIF frame and its source frame, over both frames, and over the overlay's area alone.
#include "editor/tools/ComparisonGIF.h"
#include "platform/media/GifWriter.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace vesk;

namespace {

// Lies wholly inside the 2560 × 1440 frame: x runs from 1300 to 2299 and y from 380 to 1019, both
// ends included. afterFrame writes these pixels and meanError reads them without bounds checks, so
// a changed rectangle has to stay within the frame.
const QRect overlayArea(1300, 380, 1000, 640);

// Keeps the fastest round, the one least disturbed by other load. The 1e300 start value would be
// returned as it is for zero rounds; main passes at least 1.
double bestWallMs(int rounds, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// User plus system time of child processes that have ended and been waited for. The total only
// grows over the life of this process, so a caller takes the difference of two readings, the
// second after the child has been reaped.
double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A desktop-like capture: flat window colours, bars, buttons, lines of text and a gradient header.
QImage beforeFrame()
{
    QImage image(2560, 1440, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 248));
    // A fixed seed draws the same picture on every run, so sizes and errors can be compared
    // between runs. Adding or reordering calls to this generator changes the picture.
    QRandomGenerator random(7);
    QPainter painter(&image);
    QLinearGradient header(0, 0, 2560, 0);
    header.setColorAt(0, QColor(38, 92, 196));
    header.setColorAt(1, QColor(124, 64, 170));
    painter.fillRect(0, 0, 2560, 90, header);
    painter.fillRect(0, 90, 360, 1350, QColor(236, 236, 240));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    painter.setFont(font);
    for (int y = 150; y < 1400; y += 46) {
        painter.setPen(QColor(30, 30, 34));
        painter.drawText(30, y, QStringLiteral("Folder %1").arg(random.bounded(100)));
        painter.drawText(420, y, QStringLiteral("Quarterly report %1 · reviewed on Monday by the team").arg(random.bounded(1000)));
        if (random.bounded(4) == 0) painter.fillRect(2200, y - 30, 220, 38, QColor(40, 110, 230));
        if (random.bounded(6) == 0) {
            painter.setPen(QColor(200, 40, 50));
            painter.drawText(1500, y, QStringLiteral("3 warnings"));
        }
    }
    return image;
}

// The capture with a photo-like picture over part of it: smooth colour with sensor-like noise.
QImage afterFrame(const QImage& before)
{
    QImage image = before.copy();
    QRandomGenerator random(3);
    for (int y = overlayArea.top(); y <= overlayArea.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = overlayArea.left(); x <= overlayArea.right(); ++x) {
            const int n = random.bounded(18);
            // One noise value, 0 to 17, goes to all three channels, so the noise varies brightness
            // more than hue. At the bottom right corner red is 60 + 999 / 5 + 17 = 276 - 17 - 43 =
            // 216 at most, below the cap of 255. The alpha from qRgb is 255, so the premultiplied
            // format needs no scaling.
            row[x] = qRgb(std::min(255, 60 + (x - overlayArea.left()) / 5 + n), std::min(255, 120 + (y - overlayArea.top()) / 6 + n),
                          std::min(255, 30 + (x + y) / 20 + n));
        }
    }
    return image;
}

struct Fidelity {
    double whole = 0;
    double overlay = 0;
};

// Sums the absolute differences of red, green and blue over the area, then divides by three values
// per pixel: frames that differ by 3 in red alone score 1.0. The area must lie inside both images.
double meanError(const QImage& decoded, const QImage& source, const QRect& area)
{
    const QImage a = decoded.convertToFormat(QImage::Format_RGB32);
    const QImage b = source.convertToFormat(QImage::Format_RGB32);
    // A full frame can add up to 2560 × 1440 × 765, about 2.8 billion, more than a 32-bit int
    // holds.
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) + std::abs(qBlue(p[x]) - qBlue(q[x]));
        }
    }
    return sum / (3.0 * area.width() * area.height());
}

// Takes its own copy of the bytes because QBuffer needs an array it may modify. The reader yields
// frames in file order, so the GIF must hold the before frame first.
Fidelity fidelity(QByteArray bytes, const ComparisonFrames& frames)
{
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "gif");
    Fidelity result;
    for (const QImage* source : {&frames.before(), &frames.after()}) {
        const QImage decoded = reader.read();
        // A failed read gives a null image and ends up here too. The zeros returned then mean that
        // nothing was measured, not a perfect match.
        if (decoded.size() != source->size()) {
            std::printf("  (a decoded frame has the wrong size)\n");
            return {};
        }
        // Half of each frame's error makes the average of the two: 1.0 and 3.0 give 2.0.
        result.whole += meanError(decoded, *source, source->rect()) / 2;
        // Only the after frame contains the overlay, so its figure comes from that frame alone.
        if (source == &frames.after()) result.overlay = meanError(decoded, *source, overlayArea);
    }
    return result;
}

void report(const char* label, double ms, const QByteArray& bytes, const ComparisonFrames& frames)
{
    const Fidelity error = fidelity(bytes, frames);
    std::printf("  %-44s %7.0f ms  %6.2f MB  mean error %.2f (overlay %.2f)\n", label, ms, bytes.size() / 1e6, error.whole, error.overlay);
}

// The wall time includes starting the process and reading the PNG frames, which the in-process
// encoders are not charged for. Best CPU and best wall time are picked separately and may come
// from different rounds.
void ffmpeg(int rounds, const QString& program, const QTemporaryDir& folder, const char* label, const QString& filter,
            const ComparisonFrames& frames)
{
    const QString output = folder.filePath(QStringLiteral("ffmpeg.gif"));
    double bestCpu = 1e300;
    double bestWall = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const double before = childrenCpuMs();
        QElapsedTimer timer;
        timer.start();
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        // The input pattern picks up frame1.png, then frame2.png. Each round overwrites the same
        // output file, so the fidelity is measured on the last round's GIF.
        process.start(program, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-framerate"),
                                QStringLiteral("1"), QStringLiteral("-i"), folder.filePath(QStringLiteral("frame%d.png")),
                                QStringLiteral("-filter_complex"), filter, QStringLiteral("-loop"), QStringLiteral("0"), output});
        // Waits without a time limit; the child must be reaped before childrenCpuMs can count it.
        process.waitForFinished(-1);
        bestWall = std::min(bestWall, timer.nsecsElapsed() / 1e6);
        bestCpu = std::min(bestCpu, childrenCpuMs() - before);
    }
    QFile file(output);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    std::printf("  (ffmpeg CPU %.0f ms)\n", bestCpu);
    report(label, bestWall, bytes, frames);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Text that is not a number reads as 0 and becomes one round; no argument gives three.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const QImage before = beforeFrame();
    const ComparisonFrames frames(before, afterFrame(before));
    std::printf("before/after GIF of two 2560x1440 frames, best of %d:\n", rounds);

    const ComparisonOptions large{ComparisonSize::large, 1.0};
    QByteArray bytes;
    const double ours = bestWallMs(rounds, [&] { bytes = ComparisonGIF::encode(frames, large, {}); });
    report("ComparisonGIF (libimagequant, per frame)", ours, bytes, frames);
    const double global = bestWallMs(rounds, [&] {
        media::GifWriter writer(bytes, before.size(), media::GifWriter::Palette::Global);
        writer.addFrame(frames.before(), 100);
        writer.addFrame(frames.after(), 100);
        writer.finish();
    });
    report("GifWriter, one palette", global, bytes, frames);

    const QString program = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (program.isEmpty()) {
        std::printf("  ffmpeg: not installed (bench/comparison_gif.sh installs it)\n");
        return 0;
    }
    QTemporaryDir folder;
    frames.before().save(folder.filePath(QStringLiteral("frame1.png")));
    frames.after().save(folder.filePath(QStringLiteral("frame2.png")));
    ffmpeg(rounds, program, folder, "ffmpeg palettegen/paletteuse, one palette",
           QStringLiteral("[0:v]split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse"), frames);
    // Here palettegen emits a palette for each frame, and new=1 makes paletteuse take the new one
    // each time instead of keeping the first.
    ffmpeg(rounds, program, folder, "ffmpeg palettegen/paletteuse, per frame",
           QStringLiteral("[0:v]split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1"), frames);
    return 0;
}
