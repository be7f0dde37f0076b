// A display screenshot at 1920 × 1080 on a private Xvfb, two ways:
//   still: from the request to the record in library.json, the fixed 220 ms wait before the grab and the
//          text recognition that follows left out;
//   whole: what the user waits through: the wait, the grab, the record, the editor window showing the
//          capture, and the capture's recognised text stored (recognition runs only on idle time);
// next to whole runs of `ffmpeg -f x11grab -frames:v 1` and `flameshot full -p DIR` on the same display, when
// they are installed (bench/capture_display.sh installs flameshot for the run). The screen shows a busy,
// photo-like picture drawn by a child process.
// Both kinds of rounds also give the longest time the main thread did not answer, from the request until the
// record is in the library, with the library window on screen as a user has it, and how the main thread spent
// that time: on a CPU, ready but waiting for one (the machine's load), or blocked (on the X server or a lock),
// and what the X server did meanwhile; and the main thread's own CPU time for each capture, which the
// machine's load does not change.
// First, start-up: how long the platform's set-up and the launch held the main thread, when the library window
// showed, and the longest time the main thread did not answer in its first 3 s on screen.
// Each row gives its first round too: the first round of the first kind run is the first capture after Vesk
// started.
//   bench_capture_display [rounds [WIDTHxHEIGHT [still|shown]]]   10 rounds on a 1920 × 1080 screen by
//                                                           default; "still" leaves out the whole path, whose
//                                                           text recognition of a large busy screen waits
//                                                           minutes for idle time on a loaded machine; "shown"
//                                                           ends each whole round once the editor shows the
//                                                           capture, without waiting for its text
#include "Measure.h"
#include "app/AppDelegate.h"
#include "app/FeatureHooks.h"
#include "capture/CaptureController.h"
#include "editor/canvas/EditorWindow.h"
#include "library/AppModel.h"
#include "platform/ImageInput.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QList>
#include <QPainter>
#include <QProcess>
#include <QRasterWindow>
#include <QRandomGenerator>
#include <QRect>
#include <QSize>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace vesk;

namespace {

// Gradients, noise and lines of text over the whole screen, so the PNG encoder has real work.
class Busy : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, QColor(30, 90, 160));
        gradient.setColorAt(1, QColor(220, 160, 60));
        painter.fillRect(QRect(QPoint(), size()), gradient);
        QRandomGenerator random(7);
        for (int i = 0; i < 4000; ++i) {
            painter.fillRect(random.bounded(width()), random.bounded(height()), 1 + random.bounded(40),
                             1 + random.bounded(40), QColor::fromRgb(random.generate()));
        }
        painter.setPen(Qt::white);
        for (int y = 20; y < height(); y += 24) {
            painter.drawText(20, y, QStringLiteral("Line %1 of a document that fills the screen with text to encode").arg(y));
        }
    }
};

// The screen's size from "WIDTHxHEIGHT", 1920 × 1080 when absent or unreadable.
QSize screenSize(const char* text)
{
    const QList<QByteArray> parts = QByteArray(text ? text : "").split('x');
    const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
    return size.width() >= 100 && size.height() >= 100 ? size : QSize(1920, 1080);
}

int fixture(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Busy window;
    window.setGeometry(QRect(QPoint(), screenSize(argc > 2 ? argv[2] : nullptr)));
    window.show();
    QTimer::singleShot(500, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[16];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}

struct Figure {
    double median = 0;
    double best = 0;
    double first = 0;
};

Figure summary(std::vector<double> ms)
{
    if (ms.empty()) return {};
    const double first = ms.front();
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front(), first};
}

void print(const char* what, Figure figure)
{
    if (figure.median == 0) std::printf("%-36s not available\n", what);
    else std::printf("%-36s median %8.1f ms  best %8.1f ms  first %8.1f ms\n", what, figure.median, figure.best, figure.first);
}

// The rounds' longest stalls: their median, the first round's, and the worst with how it was spent.
void printStalls(const char* what, const std::vector<bench::Stall>& stalls)
{
    if (stalls.empty()) return;
    std::vector<double> ms;
    for (const bench::Stall& stall : stalls) ms.push_back(stall.ms);
    const bench::Stall worst = *std::max_element(stalls.begin(), stalls.end(),
                                                 [](const bench::Stall& a, const bench::Stall& b) { return a.ms < b.ms; });
    std::printf("%-36s median %8.1f ms  worst %8.1f ms  first %8.1f ms\n", what, summary(ms).median, worst.ms,
                stalls.front().ms);
    if (worst.split) {
        std::printf("%-36s on a CPU %.1f ms, waiting for one %.1f ms, blocked %.1f ms\n", "  the worst, Vesk:",
                    worst.split->running, worst.split->queued,
                    std::max(0.0, worst.ms - worst.split->running - worst.split->queued));
    }
    if (worst.server) {
        std::printf("%-36s on a CPU %.1f ms, waiting for one %.1f ms\n", "  the worst, X server meanwhile:",
                    worst.server->running, worst.server->queued);
    }
}

Figure program(int rounds, const QString& name, const std::function<QStringList(int)>& arguments)
{
    if (QStandardPaths::findExecutable(name).isEmpty()) return {};
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(name, arguments(i));
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {};
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return summary(ms);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--fixture") return fixture(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QSize size = screenSize(argc > 2 ? argv[2] : nullptr);
    const QString sizeText = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    std::printf("screen %d × %d\n", size.width(), size.height());

    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), sizeText + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp")});
    if (!xvfb.waitForReadyRead(15000)) {
        std::printf("Xvfb did not start\n");
        return 1;
    }
    const QByteArray display = ":" + xvfb.readLine().trimmed();
    QTemporaryDir home;
    for (const char* name : {"data", "config", "cache", "runtime", "tmp"}) QDir(home.path()).mkpath(QString::fromLatin1(name));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ::setenv("DISPLAY", display.constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))).constData(), 1);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))).constData(), 1);
    ::setenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))).constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(home.filePath(QStringLiteral("runtime"))).constData(), 1);
    ::setenv("TMPDIR", QFile::encodeName(home.filePath(QStringLiteral("tmp"))).constData(), 1);

    QProcess screen;
    screen.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--fixture"), sizeText});
    if (!screen.waitForReadyRead(15000)) {
        std::printf("the screen fixture did not start\n");
        return 1;
    }

    {
        QApplication app(argc, argv);
        ImageInput::raiseAllocationLimit();
        // Start as the application runs it, timed from before the platform's set-up.
        QElapsedTimer started;
        started.start();
        Platform::installDefaults();
        const double setUp = double(started.nsecsElapsed()) / 1e6;
        installFeatureHooks();
        AppModel& model = AppModel::shared();
        CaptureController& controller = CaptureController::shared();
        const QString index = QDir(model.library()).filePath(QStringLiteral("library.json"));
        std::vector<bench::Stall> stalls;
        std::vector<double> mainCpu;  // the main thread's time on a CPU for each capture
        const auto capture = [&](const std::function<bool()>& done) -> std::optional<double> {
            const qsizetype before = model.items().size();
            const std::optional<bench::ThreadTimes> start = bench::threadTimes();
            QElapsedTimer clock;
            bool requested = false;
            // Asked from the event loop, so that the request's own turn counts too.
            QTimer::singleShot(0, [&] {
                clock.start();
                controller.run(CaptureMode::display);
                requested = true;
            });
            const bench::Stall stall = bench::mainThreadStall(
                [&] {
                    // Recognition runs only on idle time: on a busy machine it waits for the machine.
                    return requested
                        && ((!controller.capturing && model.items().size() != before && done()) || clock.elapsed() > 600000);
                },
                xvfb.processId());
            stalls.push_back(stall);
            if (const std::optional<bench::ThreadTimes> end = bench::threadTimes(); start && end) {
                mainCpu.push_back(end->running - start->running);
            }
            if (model.items().size() == before || !QFile::exists(index) || !done()) {
                std::printf("capture failed: %s\n", qPrintable(model.status()));
                return std::nullopt;
            }
            return double(clock.nsecsElapsed()) / 1e6;
        };

        // The whole path, as the application runs it: the delegate shows the library window and opens the editor.
        AppDelegate delegate;
        delegate.applicationDidFinishLaunching(false);
        const double launched = double(started.nsecsElapsed()) / 1e6;
        const auto libraryShown = [] {
            for (const QWidget* window : QApplication::topLevelWidgets()) {
                if (window->windowTitle() == QStringLiteral("Vesk") && window->isVisible()) return true;
            }
            return false;
        };
        // The first seconds with the library window on screen.
        double shown = 0;
        const bench::Stall startStall = bench::mainThreadStall(
            [&] {
                if (!shown && libraryShown()) shown = double(started.nsecsElapsed()) / 1e6;
                return shown && double(started.nsecsElapsed()) / 1e6 > shown + 3000;
            },
            xvfb.processId());
        std::printf("%-36s %8.1f ms, launched %8.1f ms, library window shown %8.1f ms\n", "Vesk start: platform set-up",
                    setUp, launched, shown);
        printStalls("Vesk start: longest stall, 3 s shown", {startStall});
        const auto recognize = model.recognizeCapture;
        int recognized = 0;
        model.recognizeCapture = [&recognize, &recognized](QImage image) -> QCoro::Task<QString> {
            QCoro::Task<QString> reading = recognize(std::move(image));
            const QString text = co_await std::move(reading);
            ++recognized;
            co_return text;
        };
        std::vector<double> whole;
        const QByteArray pathOption = argc > 3 ? QByteArray(argv[3]) : QByteArray();
        const bool wholePath = pathOption != "still";
        const bool untilShown = pathOption == "shown";
        for (int i = 0; wholePath && i < rounds; ++i) {
            if (!libraryShown()) {
                std::printf("the library window is not on screen\n");
                return 1;
            }
            const int recognizedBefore = recognized;
            const auto editorShown = [&] {
                if (model.items().isEmpty()) return false;
                const auto editor = delegate.editors.find(model.items().front().id);
                if (editor == delegate.editors.end()) return false;
                const auto* window = qobject_cast<EditorWindow*>(editor->second.window.data());
                return window && window->isOpen() && window->isVisible();
            };
            // Ended at the editor's showing, the round still runs a while on, so that the stalls count the turns
            // that paint it; the row leaves that while out.
            QElapsedTimer settling;
            const auto done = [&] {
                if (!editorShown()) return false;
                if (!untilShown) return recognized > recognizedBefore;
                if (!settling.isValid()) settling.start();
                return settling.elapsed() >= 500;
            };
            const std::optional<double> ms = capture(done);
            if (!ms) return 1;
            whole.push_back(*ms - (untilShown ? double(settling.nsecsElapsed()) / 1e6 : 0));
            for (auto& [id, editor] : delegate.editors) delete editor.window.data();
            QCoreApplication::processEvents();
        }
        const std::vector<bench::Stall> wholeStalls = std::exchange(stalls, {});
        const std::vector<double> wholeCpu = std::exchange(mainCpu, {});

        // The still alone: no wait before the grab, no editor, no recognition.
        model.recognizeCapture = [](QImage) -> QCoro::Task<QString> { co_return QString(); };
        model.setOpenEditor(false);
        controller.sleep = [](std::chrono::milliseconds, CancellableTask*) -> QCoro::Task<> { co_return; };
        std::vector<double> still;
        for (int i = 0; i < rounds; ++i) {
            if (!libraryShown()) {
                std::printf("the library window is not on screen\n");
                return 1;
            }
            const std::optional<double> ms = capture([] { return true; });
            if (!ms) return 1;
            still.push_back(*ms);
        }
        print("Vesk still to library.json", summary(still));
        print(untilShown ? "Vesk whole path (wait, editor)" : "Vesk whole path (wait, editor, text)", summary(whole));
        printStalls("Vesk still: longest main-thread stall", stalls);
        printStalls("Vesk whole: longest main-thread stall", wholeStalls);
        print("Vesk still: main-thread CPU", summary(mainCpu));
        print("Vesk whole: main-thread CPU", summary(wholeCpu));
    }

    QTemporaryDir out;
    print("ffmpeg -f x11grab -frames:v 1 PNG", program(rounds, QStringLiteral("ffmpeg"), [&](int i) {
              return QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
                                 QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-video_size"),
                                 sizeText, QStringLiteral("-i"), QString::fromLatin1(display),
                                 QStringLiteral("-frames:v"), QStringLiteral("1"),
                                 out.filePath(QStringLiteral("ffmpeg-%1.png").arg(i))};
          }));
    print("flameshot full -p DIR", program(rounds, QStringLiteral("flameshot"), [&](int) {
              return QStringList{QStringLiteral("full"), QStringLiteral("-p"), out.path()};
          }));

    screen.closeWriteChannel();
    screen.waitForFinished(5000);
    xvfb.terminate();
    xvfb.waitForFinished(5000);
    return 0;
}
