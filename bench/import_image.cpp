// Importing one large PNG into the library the way the Import command does, phase by phase: adding the file
// (decode, the library's copy, the commit, off the main thread: the longest main-thread stall is shown too),
// the recognition step that follows on its own until its index commit, and the card's thumbnail.
//   bench_import_image [side]      a side × side picture, 8000 by default
// Figures: wall and CPU time of the process per phase, and the peak resident memory above what the process
// held before the phase (the high-water mark is reset through /proc/self/clear_refs).
#include "app/FeatureHooks.h"
#include "library/AppModel.h"
#include "library/Files.h"
#include "library/ThumbnailStore.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"
#include "platform/ProcessMemory.h"
#include "platform/UserDefaults.h"

#include "Measure.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace vesk;

namespace {

// A photograph of a poster: a gradient, coloured cards and lines of large text under a camera's grain, which
// PNG cannot shrink much (8000 × 8000 is about 30 MB, as a photograph of that size). Written once and kept
// in the temporary folder for later runs.
QString photoFile(int side)
{
    const QString path = QDir::temp().filePath(QStringLiteral("vesk-bench-import-photo-%1.png").arg(side));
    if (QFile::exists(path)) return path;
    QImage image(side, side, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, side, side);
    gradient.setColorAt(0, QColor(235, 240, 248));
    gradient.setColorAt(1, QColor(200, 215, 235));
    painter.fillRect(image.rect(), gradient);
    QRandomGenerator random(11);
    for (int card = 0; card < 300; ++card) {
        painter.fillRect(random.bounded(side), random.bounded(side), 100 + random.bounded(600), 80 + random.bounded(400),
                         QColor::fromHsv(random.bounded(360), 60 + random.bounded(120), 200 + random.bounded(55)));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(side / 200);
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 40));
    for (int line = 0; line < 120; ++line) {
        painter.drawText(side / 20, side / 10 + line * side / 150,
                         QStringLiteral("Section %1: quarterly figures for region %2 remain within the planned budget").arg(line).arg(line * 7));
    }
    painter.end();
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int grain = int(random.bounded(3u)) - 1;
            row[x] = qRgb(std::clamp(qRed(row[x]) + grain, 0, 255), std::clamp(qGreen(row[x]) + grain, 0, 255),
                          std::clamp(qBlue(row[x]) + grain, 0, 255));
        }
    }
    QImageWriter writer(path + QStringLiteral(".part"), "png");
    if (!writer.write(image)) qFatal("could not write the picture: %s", qPrintable(writer.errorString()));
    QFile::rename(path + QStringLiteral(".part"), path);
    return path;
}

double statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

struct Phase {
    double residentBefore;
    double cpuBefore;
    QElapsedTimer wall;

    Phase()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) clear.write("5"); // resets the peak to the current size
        residentBefore = statusKiB("VmRSS:");
        cpuBefore = bench::cpuMs();
        wall.start();
    }

    // Prints the figures; returns the peak resident size in KiB.
    double report(const char* what, double pictureBytes, double peakKiB = 0) const
    {
        peakKiB = std::max(peakKiB, statusKiB("VmHWM:"));
        const double peak = (peakKiB - residentBefore) * 1024;
        std::printf("%-28s wall %8.0f ms   CPU %8.0f ms   peak +%6.0f MiB (%.2f × the decoded picture)\n", what,
                    double(wall.nsecsElapsed()) / 1e6, bench::cpuMs() - cpuBefore, peak / (1024.0 * 1024.0), peak / pictureBytes);
        return peakKiB;
    }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ProcessMemory::configure(); // the heap as the app sets it up: large blocks get fresh memory of their own
    Platform::installDefaults();
    installFeatureHooks();
    ImageInput::raiseAllocationLimit();
    const int side = argc > 1 ? std::max(100, std::atoi(argv[1])) : 8000;
    const QString source = photoFile(side);
    const double pictureBytes = double(side) * side * 4;
    std::printf("%d × %d PNG of %lld bytes; decoded picture %.0f MiB\n", side, side, static_cast<long long>(QFileInfo(source).size()),
                pictureBytes / (1024.0 * 1024.0));
    bench::notePeakReset();

    QTemporaryDir root(QDir::temp().filePath(QStringLiteral("bench-import-XXXXXX")));
    const QString library = root.filePath(QStringLiteral("Library"));
    Files::createPrivateDirectories(library);
    UserDefaults defaults(root.filePath(QStringLiteral("defaults.json")));
    AppModel model(library, defaults);
    int commits = 0;
    QObject::connect(&model, &AppModel::itemsChanged, [&] { ++commits; });

    // The phases reset the high-water mark, so the whole import's peak is the highest of theirs.
    const Phase whole;
    double peakKiB = 0;
    {
        const Phase phase;
        model.addImageFiles({QUrl::fromLocalFile(source)});
        const double stall = bench::longestStall([&] { return commits >= 1 || !model.addingImageFiles(); });
        peakKiB = std::max(peakKiB, phase.report("add (decode, store, commit)", pictureBytes));
        std::printf("%-28s %8.0f ms\n", "longest main-thread stall", stall);
    }
    if (commits != 1) qFatal("the import failed: %s", qPrintable(model.status()));
    {
        const Phase phase;
        QEventLoop loop;
        QObject::connect(&model, &AppModel::itemsChanged, &loop, [&] {
            if (commits >= 2) loop.quit();
        });
        if (commits < 2) loop.exec();
        peakKiB = std::max(peakKiB, phase.report("recognition step", pictureBytes));
    }
    {
        const Phase phase;
        const auto thumbnail = ImageInput::read(Files::join(library, model.items().first().filename), ThumbnailStore::maxPixelSize);
        if (!thumbnail) qFatal("the stored picture does not read back");
        peakKiB = std::max(peakKiB, phase.report("card thumbnail", pictureBytes));
    }
    whole.report("whole import", pictureBytes, peakKiB);
    return 0;
}
