// Text detection for snapping highlights on screenshots of interface text, 1920 × 1080 and 3840 × 2160:
// the time to the map and the CPU it takes, against the Tesseract command line reading the same image
// (word boxes as TSV) when `tesseract` is installed (bench/highlight_detection.sh installs it).
#include "Measure.h"
#include "editor/tools/LocalHighlightDetector.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::bench;

namespace {

// A window-like screenshot: a sidebar of short labels and a document of paragraphs, at the display's scale.
QImage screenshot(QSize size, int scale)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13 * scale);
    painter.setFont(font);
    painter.fillRect(QRect(0, 0, 240 * scale, size.height()), QColor(228, 230, 234));
    painter.setPen(QColor(40, 40, 40));
    for (int row = 0; row * 28 * scale + 40 * scale < size.height(); ++row)
        painter.drawText(24 * scale, 40 * scale + row * 28 * scale, QStringLiteral("Sidebar item %1").arg(row + 1));
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog while the editor keeps every line in place. ");
    for (int row = 0; row * 20 * scale + 60 * scale < size.height(); ++row) {
        painter.drawText(280 * scale, 60 * scale + row * 20 * scale, (sentence + sentence).left(60 + row % 40));
    }
    return image;
}

void measure(const char* name, const QImage& image, const QString& folder)
{
    const std::atomic<bool> running{false};
    const LocalHighlightDetector detector;
    detector.run(QImage(64, 64, QImage::Format_RGB32), running); // starts the engine outside the figure
    const double cpuBefore = cpuMs(RUSAGE_SELF);
    QElapsedTimer timer;
    timer.start();
    const HighlightMap map = detector.run(image, running);
    const double wall = timer.nsecsElapsed() / 1e6;
    std::printf("%s  Vesk: %lld lines in %.0f ms, CPU %.0f ms\n", name, static_cast<long long>(map.lines.size()), wall,
                cpuMs(RUSAGE_SELF) - cpuBefore);

    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (tesseract.isEmpty()) {
        std::printf("%s  tesseract command line not installed: no comparison\n", name);
        return;
    }
    const QString path = folder + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png");
    image.save(path);
    // As installed (OpenMP threads), and on one thread as Vesk runs it.
    for (const bool oneThread : {false, true}) {
        QProcess process;
        if (oneThread) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
            process.setProcessEnvironment(environment);
        }
        const double childBefore = cpuMs(RUSAGE_CHILDREN);
        timer.restart();
        process.start(tesseract, {path, QStringLiteral("-"), QStringLiteral("tsv")});
        process.waitForFinished(-1);
        const double cliWall = timer.nsecsElapsed() / 1e6;
        const int lines = int(process.readAllStandardOutput().count("\n4\t"));
        std::printf("%s  tesseract CLI%s: %d lines in %.0f ms, CPU %.0f ms\n", name, oneThread ? " (one thread)" : "", lines, cliWall,
                    cpuMs(RUSAGE_CHILDREN) - childBefore);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;
    measure("1920x1080", screenshot({1920, 1080}, 1), folder.path());
    measure("3840x2160", screenshot({3840, 2160}, 2), folder.path());
    return 0;
}
