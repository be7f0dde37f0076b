// Start-up to the library window first painted on a private Xvfb, from the moment the process is started
// (loading and Qt's set-up included), with an empty library and with 10,000 records of 1 KB of recognised text
// each. Each case runs in a child process of its own so its peak memory is its own.
#include "PrivateHome.h"
#include "app/AppDelegate.h"
#include "library/CaptureItem.h"
#include "platform/Platform.h"
#include "ui/VeskWindow.h"
#include "support/XvfbSession.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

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

// The child: launches, and once the library window has painted for the first time reports its peak kilobytes.
int measure(int argc, char** argv)
{
    QApplication app(argc, argv);
    vesk::Platform::installDefaults();
    vesk::AppDelegate delegate;
    delegate.applicationDidFinishLaunching(false);
    bool painted = false;
    // Any widget of the library window painting: the window is on the screen.
    struct FirstPaint : QObject {
        QWidget* window;
        bool* painted;
        FirstPaint(QWidget* shown, bool* seen) : window(shown), painted(seen) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (event->type() == QEvent::Paint && widget && widget->window() == window) *painted = true;
            return false;
        }
    } filter(delegate.mainWindow.data(), &painted);
    app.installEventFilter(&filter);
    while (!painted) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    struct rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    std::fflush(stdout);
    return 0;
}

std::pair<double, double> run(const QString& self, const vesk::test::XvfbSession& x, int records)
{
    double wall = 0;
    double peak = 0;
    for (int attempt = 0; attempt < runs; ++attempt) {
        QTemporaryDir root;
        QProcessEnvironment environment = vesk::bench::privateHome(root);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), x.environment().value(QStringLiteral("DISPLAY")));
        writeLibrary(root.filePath(QStringLiteral("data")), records);
        QProcess child;
        child.setProcessEnvironment(environment);
        QElapsedTimer clock;
        clock.start();
        child.start(self, {QStringLiteral("--child")});
        if (!child.waitForReadyRead(120000)) return {-1, -1};
        wall += double(clock.nsecsElapsed()) / 1e6;
        peak = std::max(peak, QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble());
        child.waitForFinished(120000);
    }
    return {wall / runs, peak / 1024};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child") return measure(argc, argv);
    QCoreApplication app(argc, argv);
    const auto self = QCoreApplication::applicationFilePath();
    const vesk::test::XvfbSession x;
    if (!x.isRunning()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    const auto [emptyWall, emptyPeak] = run(self, x, 0);
    const auto [fullWall, fullPeak] = run(self, x, 10000);
    std::printf("process start to the library window first painted, mean of %d runs\n", runs);
    std::printf("empty library:   %8.1f ms  %7.1f MiB peak\n", emptyWall, emptyPeak);
    std::printf("10,000 records:  %8.1f ms  %7.1f MiB peak\n", fullWall, fullPeak);
    std::printf("ratio:           %8.2f x   %7.2f x\n", fullWall / emptyWall, fullPeak / emptyPeak);
    return 0;
}
