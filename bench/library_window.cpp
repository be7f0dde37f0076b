// The library window on 10,000 captures against an empty library: time from building the window to its
// first paint and the memory it adds, each case in a child process of its own, once as the first window
// of a fresh process ("cold") and once in a process that has already drawn a capture card, so its fonts,
// date formats and symbols are loaded ("warm", as when the sidebar and header have drawn the same); then,
// on 10,000 captures,
// a scroll through every card (thumbnails loading behind it) and a scroll back over cards whose thumbnails
// are cached, counting frames over 16 ms. A frame is one scroll step of a fast fling plus the repaint of
// the window and whatever the event loop delivers meanwhile.
#include "PrivateHome.h"
#include "app/FeatureHooks.h"
#include "app/ShortcutManager.h"
#include "library/AppModel.h"
#include "library/CaptureItem.h"
#include "library/Files.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "ui/VeskWindow.h"
#include "windows/CaptureCard.h"
#include "windows/CaptureGrid.h"
#include "windows/LibraryView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

constexpr int runs = 5;
constexpr int distinctPictures = 40;
constexpr int flingStep = 60; // points per frame: 3,600 points a second at 60 frames a second

// A library of screenshot records whose files are hard links to a few real PNG pictures, so every card
// has a thumbnail to load without writing thousands of pictures.
void writeLibrary(const QString& folder, int records)
{
    vesk::Files::createPrivateDirectories(folder);
    QStringList pictures;
    for (int index = 0; index < std::min(records, distinctPictures); ++index) {
        QImage image(1440, 900, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(index * 9 % 360, 120, 230));
        QPainter painter(&image);
        painter.setPen(Qt::black);
        for (int line = 0; line < 40; ++line) painter.drawText(40, 40 + line * 20, QStringLiteral("Line %1 of a capture").arg(line));
        painter.end();
        const QString path = QDir(folder).filePath(QStringLiteral("picture-%1.png").arg(index));
        image.save(path, "png");
        pictures.append(path);
    }
    QList<vesk::CaptureItem> items;
    items.reserve(records);
    for (int index = 0; index < records; ++index) {
        vesk::CaptureItem item;
        item.id = QUuid::createUuid();
        item.title = QStringLiteral("Screenshot %1").arg(index);
        item.filename = item.idText() + QStringLiteral(".png");
        item.created = 780000000 - index * 60;
        item.width = 1440;
        item.height = 900;
        items.append(item);
        ::link(QFile::encodeName(pictures[index % pictures.size()]).constData(),
               QFile::encodeName(QDir(folder).filePath(item.filename)).constData());
    }
    vesk::Files::writeAtomically(QDir(folder).filePath(QStringLiteral("library.json")),
                                 vesk::CaptureItem::encodeIndex(items));
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Frames {
    int count = 0;
    int over16 = 0;
    double worst = 0;
    double median = 0;
};

// Scrolls from `from` to `to` one fling step per frame.
Frames scroll(QWidget& window, vesk::CaptureGrid& grid, int from, int to)
{
    std::vector<double> times;
    QScrollBar* bar = grid.verticalScrollBar();
    const int direction = to >= from ? 1 : -1;
    for (int value = from; direction * (to - value) >= 0; value += direction * flingStep) {
        QElapsedTimer frame;
        frame.start();
        QCoreApplication::processEvents();
        bar->setValue(value);
        window.repaint();
        times.push_back(frame.nsecsElapsed() / 1e6);
    }
    Frames frames;
    frames.count = int(times.size());
    frames.over16 = int(std::count_if(times.begin(), times.end(), [](double t) { return t > 16; }));
    frames.worst = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    std::sort(times.begin(), times.end());
    frames.median = times.empty() ? 0 : times[times.size() / 2];
    return frames;
}

// The child: load the library, then build, show and paint the window; with "--scroll", scroll it too.
int measure(int argc, char** argv, bool scrolling, bool warm)
{
    QApplication app(argc, argv);
    vesk::installFeatureHooks();
    vesk::UserDefaults defaults(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("defaults.json")));
    vesk::AppModel model(QDir(qEnvironmentVariable("XDG_DATA_HOME")).filePath(QStringLiteral("Vesk/Library")), defaults);
    vesk::ShortcutManager shortcuts(defaults, vesk::Platform::hotKeys());
    QCoreApplication::processEvents();
    if (warm) {
        vesk::CaptureItem item;
        item.id = QUuid::createUuid();
        vesk::CaptureCard card(item, model);
        card.resize(294, vesk::CaptureCard::cardHeight());
        QImage image(card.size(), QImage::Format_ARGB32_Premultiplied);
        card.render(&image);
    }
    const long before = residentKiB();

    QElapsedTimer clock;
    clock.start();
    vesk::VeskWindow window;
    auto* view = new vesk::LibraryView(model, shortcuts);
    window.setCentralWidget(view);
    window.resize(1190, 790);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    const double firstPaint = clock.nsecsElapsed() / 1e6;
    const long after = residentKiB();
    std::printf("%f %ld %lld\n", firstPaint, after - before, qlonglong(model.items().size()));
    if (!scrolling) return 0;

    vesk::CaptureGrid& grid = *view->captureGrid();
    const int end = grid.verticalScrollBar()->maximum();
    const Frames all = scroll(window, grid, 0, end);
    // Back over the last 12 rows (36 cards at three columns: the thumbnail cache's 64 MiB holds about 44
    // thumbnails of these pictures), once their thumbnails are cached.
    const int cachedSpan = 12 * (vesk::CaptureCard::cardHeight() + 22);
    scroll(window, grid, end, end - cachedSpan); // let every card of that stretch load
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const Frames cached = scroll(window, grid, end - cachedSpan, end);
    std::printf("%d %d %f %f %d %d %f %f %lld\n", all.count, all.over16, all.median, all.worst, cached.count,
                cached.over16, cached.median, cached.worst,
                qlonglong(grid.cardLayer()->findChildren<vesk::CaptureCard*>().size()));
    return 0;
}

QStringList runChild(const QString& self, int records, const QString& mode)
{
    QTemporaryDir root;
    const QProcessEnvironment environment = vesk::bench::privateHome(root);
    writeLibrary(root.filePath(QStringLiteral("data/Vesk/Library")), records);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(self, {mode});
    child.waitForFinished(600000);
    return QString::fromLatin1(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--cold") return measure(argc, argv, false, false);
    if (argc > 1 && QByteArray(argv[1]) == "--warm") return measure(argc, argv, false, true);
    if (argc > 1 && QByteArray(argv[1]) == "--scroll") return measure(argc, argv, true, false);
    qputenv("QT_QPA_PLATFORM", "offscreen"); // the fixture pictures carry drawn text
    QGuiApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    std::printf("library window, first paint and memory added, median of %d runs\n", runs);
    for (const QString& mode : {QStringLiteral("--cold"), QStringLiteral("--warm")}) {
        // 100 captures fill more than the window: the cost of a screenful of cards, whatever the library's size.
        double medians[3] = {};
        int row = 0;
        for (const int records : {0, 100, 10000}) {
            std::vector<double> times;
            std::vector<double> memory;
            for (int attempt = 0; attempt < runs; ++attempt) {
                const QStringList lines = runChild(self, records, mode);
                const QStringList fields = lines.isEmpty() ? QStringList() : lines.first().split(QLatin1Char(' '));
                if (fields.size() != 3) continue;
                times.push_back(fields[0].toDouble());
                memory.push_back(fields[1].toDouble() / 1024);
            }
            if (times.empty()) return 1;
            std::sort(times.begin(), times.end());
            std::sort(memory.begin(), memory.end());
            medians[row++] = times[times.size() / 2];
            std::printf("%s %6d captures:  %7.1f ms  %6.1f MiB\n", qPrintable(mode.mid(2)), records,
                        times[times.size() / 2], memory[memory.size() / 2]);
        }
        std::printf("%s ratio 10,000 to empty: %.2f x; 10,000 to 100: %.2f x\n", qPrintable(mode.mid(2)),
                    medians[2] / medians[0], medians[2] / medians[1]);
    }

    const QStringList lines = runChild(self, 10000, QStringLiteral("--scroll"));
    if (lines.size() < 2) return 1;
    const QStringList f = lines[1].split(QLatin1Char(' '));
    if (f.size() != 9) return 1;
    std::printf("scroll through 10,000 captures, %d points a frame:\n", flingStep);
    std::printf("  thumbnails loading: %5s frames, %4s over 16 ms, median %.2f ms, worst %.2f ms\n",
                qPrintable(f[0]), qPrintable(f[1]), f[2].toDouble(), f[3].toDouble());
    std::printf("  thumbnails cached:  %5s frames, %4s over 16 ms, median %.2f ms, worst %.2f ms\n",
                qPrintable(f[4]), qPrintable(f[5]), f[6].toDouble(), f[7].toDouble());
    std::printf("  card widgets alive at the end: %s\n", qPrintable(f[8]));
    return 0;
}
