// Costs of flat-colour selection, object erase and image export on a 3840 × 2160 capture:
//   select: the click on the capture's flat background (the area covers most of the picture) and the worst
//           case of a 1-pixel comb (one span per pixel), run on a worker thread as the editor does;
//   erase:  a 600 × 400 and a 2400 × 1400 rectangle on the flat background;
//   export: ImageExporter::encode as PNG and JPEG against QImageWriter's defaults, and against the cjpeg
//           and pngcrush command-line tools when they are installed (bench/image_regions_export.sh does).
//   bench_image_regions_export [rounds]
// Figures: best-of-rounds CPU time of the working thread (the machine is shared; the least disturbed round
// shows the cost itself), the command-line tools' CPU time as children of this process, and how late a
// 5 ms main-thread timer fires while a selection runs on its worker.
#include "editor/tools/ImageExporter.h"
#include "editor/tools/ImageRegions.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace vesk;

namespace {

double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double bestMs(int rounds, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadMs();
        work();
        best = std::min(best, threadMs() - start);
    }
    return best;
}

double childrenCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// A desktop-like capture: a flat window background with bars, buttons and lines of text; with `photo`,
// the right half is smooth colour with sensor-like noise.
QImage capture(bool photo)
{
    QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 248));
    QRandomGenerator random(11);
    {
        QPainter painter(&image);
        painter.fillRect(0, 0, 3840, 80, QColor(228, 228, 232));
        painter.fillRect(0, 80, 480, 2080, QColor(236, 236, 240));
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(26);
        painter.setFont(font);
        painter.setPen(QColor(30, 30, 34));
        for (int y = 160; y < 2100; y += 56) {
            painter.drawText(40, y, QStringLiteral("Documents"));
            painter.drawText(560, y, QStringLiteral("Quarterly report %1 · reviewed on Monday").arg(random.bounded(1000)));
            if (random.bounded(5) == 0) painter.fillRect(2600, y - 36, 240, 44, QColor(40, 110, 230));
        }
    }
    if (photo) {
        for (int y = 0; y < 2160; ++y) {
            auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 1920; x < 3840; ++x) {
                const int n = random.bounded(24);
                row[x] = qRgb((x / 8 + n) & 0xff, (y / 6 + n) & 0xff, ((x + y) / 12 + n) & 0xff);
            }
        }
    }
    return image;
}

// White 1-pixel teeth hanging from a white top row, on black: one connected area in which every span
// below the top row is a single pixel, the most spans a selection can meet.
QImage comb()
{
    QImage image(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2160; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < 3840; ++x) row[x] = y == 0 || x % 2 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    return image;
}

// The work on a worker thread, its CPU time measured there, while the main thread's event loop runs a
// 5 ms timer; the worst lateness of that timer is returned through `late`.
double onWorker(const std::function<void()>& work, double& late)
{
    QEventLoop loop;
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 previous = 0;
    late = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late = std::max(late, (now - previous) / 1e6 - 5);
        previous = now;
    });
    QFutureWatcher<double> watcher;
    QObject::connect(&watcher, &QFutureWatcher<double>::finished, &loop, &QEventLoop::quit);
    clock.start();
    probe.start(5);
    watcher.setFuture(QtConcurrent::run([&work] {
        const double start = threadMs();
        work();
        return threadMs() - start;
    }));
    loop.exec();
    return watcher.result();
}

void regionFigures(int rounds)
{
    const QImage flat = capture(false);
    const QImage teeth = comb();
    double selectFlat = 1e300, selectComb = 1e300, worstLate = 0;
    ImageRegions::Selection found, combed;
    for (int i = 0; i < rounds; ++i) {
        double late = 0;
        selectFlat = std::min(selectFlat, onWorker([&] { found = ImageRegions::select(flat, {1000, 1200}, 12); }, late));
        worstLate = std::max(worstLate, late);
        selectComb = std::min(selectComb, onWorker([&] { combed = ImageRegions::select(teeth, {0, 0}, 0); }, late));
        worstLate = std::max(worstLate, late);
    }
    std::printf("select 3840x2160 on a worker: flat background %.0f ms (%lld pixels), 1-pixel comb %.0f ms (%lld pixels); "
                "main-thread 5 ms timer late by at most %.1f ms\n",
                selectFlat, qlonglong(found.pixelCount), selectComb, qlonglong(combed.pixelCount), worstLate);

    for (const QRect object : {QRect(1200, 700, 600, 400), QRect(700, 400, 2400, 1400)}) {
        QImage dirty = flat;
        // A quiet strip around the rectangle, so the fit sees plain background only.
        QPainter(&dirty).fillRect(object.adjusted(-4, -4, 4, 4), QColor(246, 246, 248));
        QPainter(&dirty).fillRect(object.adjusted(40, 40, -40, -40), QColor(220, 40, 90));
        double late = 0;
        double best = 1e300;
        for (int i = 0; i < rounds; ++i) best = std::min(best, onWorker([&] { ImageRegions::erase(dirty, object, {}); }, late));
        std::printf("erase %dx%d on 3840x2160: %.0f ms\n", object.width(), object.height(), best);
    }
}

QByteArray writerDefault(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

// CPU time and output size of a command-line tool run on a file; none when it is not installed.
void tool(const QString& program, const QStringList& arguments, const QString& output, const char* label)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty()) {
        std::printf("  %s: not installed (bench/image_regions_export.sh installs it)\n", label);
        return;
    }
    const double before = childrenCpuMs();
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(found, arguments);
    process.waitForFinished(-1);
    const double ms = childrenCpuMs() - before;
    std::printf("  %s: %.0f ms, %.2f MB\n", label, ms, QFile(output).size() / 1e6);
}

void exportFigures(int rounds)
{
    QTemporaryDir folder;
    for (const bool photo : {false, true}) {
        const QImage image = capture(photo);
        const char* kind = photo ? "half photo-like" : "UI text";
        QByteArray bytes;
        const auto options = [](ImageExportFormat format) { return ImageExportOptions{format, ImageExportScale::full, 0.9}; };

        const double png = bestMs(rounds, [&] { bytes = ImageExporter::encode(image, options(ImageExportFormat::png)); });
        std::printf("export 3840x2160 %s as PNG: ImageExporter %.0f ms, %.2f MB\n", kind, png, bytes.size() / 1e6);
        const double pngDefault = bestMs(rounds, [&] { bytes = writerDefault(image, "png"); });
        std::printf("  QImageWriter default: %.0f ms, %.2f MB\n", pngDefault, bytes.size() / 1e6);
        const QString pngIn = folder.filePath(QStringLiteral("in.png"));
        {
            QFile file(pngIn);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        }
        const QString crushed = folder.filePath(QStringLiteral("crushed.png"));
        tool(QStringLiteral("pngcrush"), {QStringLiteral("-q"), pngIn, crushed}, crushed, "pngcrush (default trials)");

        const double jpeg = bestMs(rounds, [&] { bytes = ImageExporter::encode(image, options(ImageExportFormat::jpeg)); });
        std::printf("export 3840x2160 %s as JPEG quality 0.9: ImageExporter %.0f ms, %.2f MB\n", kind, jpeg, bytes.size() / 1e6);
        const double jpegDefault = bestMs(rounds, [&] { bytes = writerDefault(image, "jpeg"); });
        std::printf("  QImageWriter default (quality 75): %.0f ms, %.2f MB\n", jpegDefault, bytes.size() / 1e6);
        const QString ppm = folder.filePath(QStringLiteral("in.ppm"));
        image.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
        const QString cjpeg = folder.filePath(QStringLiteral("cjpeg.jpg"));
        tool(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-outfile"), cjpeg, ppm}, cjpeg,
             "cjpeg -quality 90");
        tool(QStringLiteral("cjpeg"), {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-optimize"), QStringLiteral("-outfile"),
                                       cjpeg, ppm}, cjpeg, "cjpeg -quality 90 -optimize");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    regionFigures(rounds);
    exportFigures(rounds);
    return 0;
}
