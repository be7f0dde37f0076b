// Start-up to the library window shown, with an empty library and with 10,000 records of 1 KB of
// recognised text each. Each case runs in a child process of its own so its peak memory is its own.
#include "PrivateHome.h"
#include "app/AppDelegate.h"
#include "library/CaptureItem.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <sys/resource.h>

namespace {

constexpr int runs = 5;

void writeLibrary(const QString& dataHome, int records)
{
    const auto folder = QDir(dataHome).filePath(QStringLiteral("Vesk/Library"));
    QDir().mkpath(folder);
    QList<vesk::CaptureItem> items;
    items.reserve(records);
    const QString text = QString(1024, QLatin1Char('w'));
    for (int index = 0; index < records; ++index) {
        vesk::CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Screenshot %1").arg(index);
        item.filename = item.idText() + QStringLiteral(".png");
        item.created = 700000000 + index;
        item.width = 1920;
        item.height = 1080;
        item.recognizedText = text;
        items.append(item);
    }
    QFile index(QDir(folder).filePath(QStringLiteral("library.json")));
    index.open(QIODevice::WriteOnly);
    index.write(vesk::CaptureItem::encodeIndex(items));
}

// The child: launch and show the library window, then report wall milliseconds and peak kilobytes.
int measure(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    vesk::Platform::installDefaults();
    vesk::AppDelegate delegate;
    delegate.applicationDidFinishLaunching({});
    QCoreApplication::processEvents();
    const auto elapsed = clock.nsecsElapsed() / 1e6;
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%f %ld\n", elapsed, usage.ru_maxrss);
    return 0;
}

std::pair<double, double> run(const QString& self, int records)
{
    double wall = 0;
    double peak = 0;
    for (int attempt = 0; attempt < runs; ++attempt) {
        QTemporaryDir root;
        const QProcessEnvironment environment = vesk::bench::privateHome(root);
        writeLibrary(root.filePath(QStringLiteral("data")), records);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(self, {QStringLiteral("--child")});
        child.waitForFinished(120000);
        const auto fields = QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char(' '));
        if (fields.size() != 2) return {-1, -1};
        wall += fields[0].toDouble();
        peak = std::max(peak, fields[1].toDouble());
    }
    return {wall / runs, peak / 1024};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child") return measure(argc, argv);
    QCoreApplication app(argc, argv);
    const auto self = QCoreApplication::applicationFilePath();
    const auto [emptyWall, emptyPeak] = run(self, 0);
    const auto [fullWall, fullPeak] = run(self, 10000);
    std::printf("start-up to library window, mean of %d runs\n", runs);
    std::printf("empty library:   %8.1f ms  %7.1f MiB peak\n", emptyWall, emptyPeak);
    std::printf("10,000 records:  %8.1f ms  %7.1f MiB peak\n", fullWall, fullPeak);
    std::printf("ratio:           %8.2f x   %7.2f x\n", fullWall / emptyWall, fullPeak / emptyPeak);
    return 0;
}
