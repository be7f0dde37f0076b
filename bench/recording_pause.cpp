// What a paused take costs: the real Vesk on a private Xvfb with a tone playing, idle before the take, then
// through a pause of a take of the whole display, started and paused from its shortcuts: Vesk's share of a core,
// the X server's, and Vesk's resident memory (the most seen), against idle. With "camera" the synthetic camera
// (1280 × 720 at 30 fps) is on. For a busy machine, run it and a load on the same two cores:
//   taskset -c 0,1 stress-ng --cpu 4 & taskset -c 0,1 bench_recording_pause
//   bench_recording_pause [WIDTHxHEIGHT, 3840x2160 by default] [seconds paused, 30 by default] [camera]
#include "RecordingStage.h"
#include "VeskProcess.h"
#include "app/ShortcutManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace {

// The CPU seconds a process has used so far.
double cpuSeconds(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray line = file.readAll();
    // The fields after the name, which may hold spaces, in parentheses: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

struct Cost {
    double vesk = 0;
    double server = 0;
    double memory = 0;
};

// Vesk's and the X server's share of a core over `seconds`, and the most memory Vesk held meanwhile.
Cost measure(qint64 vesk, qint64 server, int seconds)
{
    const double veskBefore = cpuSeconds(vesk);
    const double serverBefore = cpuSeconds(server);
    QElapsedTimer clock;
    clock.start();
    Cost cost;
    while (clock.elapsed() < seconds * 1000) {
        QThread::msleep(250);
        cost.memory = std::max(cost.memory, vesk::bench::statusMegabytes(vesk, "VmRSS"));
    }
    const double elapsed = clock.nsecsElapsed() / 1e9;
    cost.vesk = (cpuSeconds(vesk) - veskBefore) / elapsed;
    cost.server = (cpuSeconds(server) - serverBefore) / elapsed;
    return cost;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString size = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("3840x2160");
    const int seconds = argc > 2 ? std::max(5, QString::fromLocal8Bit(argv[2]).toInt()) : 30;
    const bool camera = argc > 3 && qstrcmp(argv[3], "camera") == 0;
    vesk::bench::RecordingStage stage(vesk::bench::RecordingStage::Sound::tone, size + QStringLiteral("x24"));
    if (!stage.start()) return 1;
    const vesk::test::XvfbSession& x = stage.x();

    // The default shortcuts and Ctrl+Shift+Super+P to pause and resume.
    vesk::ShortcutManager::Map shortcuts = vesk::ShortcutManager::defaults();
    constexpr std::uint32_t mask = vesk::CaptureShortcut::control | vesk::CaptureShortcut::shift | vesk::CaptureShortcut::command;
    shortcuts[vesk::CaptureAction::pauseRecording] = vesk::CaptureShortcut{35, mask, QStringLiteral("P")};
    QJsonObject settings;
    settings.insert(QStringLiteral("allInOneShortcutIntroduced"), true);
    settings.insert(QStringLiteral("cameraEnabled"), camera);
    settings.insert(QStringLiteral("captureShortcuts"),
                    QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(vesk::ShortcutManager::encode(shortcuts).toBase64())}});
    if (!vesk::bench::writeDefaults(x, settings)) return 1;

    QProcessEnvironment environment = stage.environment();
    if (camera) environment.insert(QStringLiteral("VESK_SYNTHETIC_CAMERA"), QStringLiteral("1"));
    QProcess vesk;
    if (!x.startVesk(vesk, {}, environment) || !x.waitForWindow(QStringLiteral("^Vesk$"))) {
        std::fprintf(stderr, "Vesk did not start\n");
        return 1;
    }
    const qint64 pid = vesk.processId();
    const qint64 server = x.serverProcess();
    const auto press = [&](const char* keys) { x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)}); };

    QThread::sleep(3);
    const Cost idle = measure(pid, server, 10);
    press("ctrl+shift+super+r");
    if (!x.waitForWindow(QStringLiteral("^Vesk · Recording$"))) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    QThread::sleep(3);
    press("ctrl+shift+super+p");
    // The part's end settles first.
    QThread::sleep(3);
    const Cost paused = measure(pid, server, seconds);
    press("ctrl+shift+super+p");
    QThread::sleep(2);
    press("ctrl+shift+super+r");
    QElapsedTimer saving;
    saving.start();
    while (x.library().isEmpty() && saving.elapsed() < 120000) QThread::msleep(100);

    std::printf("%s at %s, paused %d s     Vesk (core)  X server (core)  Vesk memory (most)\n",
                camera ? "with the camera" : "without the camera", qPrintable(size), seconds);
    std::printf("idle before the take              %6.3f       %6.3f           %6.0f MB\n", idle.vesk, idle.server, idle.memory);
    std::printf("paused                            %6.3f       %6.3f           %6.0f MB\n", paused.vesk, paused.server, paused.memory);
    if (x.library().isEmpty()) std::printf("the take did not reach the library\n");
    vesk.terminate();
    vesk.waitForFinished(15000);
    return 0;
}
