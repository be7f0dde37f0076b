// Vesk's resident memory over five 8 s display recordings in a row, made by the real app from its shortcut on
// a private 1920 × 1080 Xvfb with a private PulseAudio daemon and windows moving all the while: idle before
// the first, the peak while recording, and idle after each one (the library shows each new video).
#include "MovingWindows.h"
#include "VeskProcess.h"
#include "app/ShortcutManager.h"
#include "support/BuiltProgram.h"
#include "support/PulseAudioSession.h"
#include "support/XvfbSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

using vesk::test::PulseAudioSession;
using vesk::bench::statusMegabytes;
using vesk::test::XvfbSession;

constexpr int recordings = 5;
constexpr int recordSeconds = 8;

// Tests the condition before the clock, so one that already holds returns at once, and it is
// tested at least once whatever the limit. Between tests it sleeps 50 ms, and a slow condition can
// overrun the limit, which is looked at only after the condition returns.
bool waitFor(const std::function<bool()>& condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    XvfbSession x(QStringLiteral("1920x1080x24"));
    PulseAudioSession sound;
    if (!x.isRunning() || !sound.isRunning()) {
        std::fprintf(stderr, "Xvfb or PulseAudio did not start\n");
        return 1;
    }
    QProcess pattern;
    pattern.setProcessEnvironment(x.environment());
    pattern.start(vesk::test::builtProgram(QStringLiteral("screen_fixture")),
                  {QStringLiteral("A;normal;#d83020;0,0,640,400"), QStringLiteral("B;normal;#2050d0;0,0,500,500")});
    // The first output of the pattern program is taken as the sign that it is up; the windows must
    // exist before the mover starts.
    if (!pattern.waitForReadyRead(20000)) {
        std::fprintf(stderr, "the test pattern did not start (build the e2e tests first)\n");
        return 1;
    }
    // Shared with the mover thread by reference, so it has to outlive that thread: main clears it
    // and joins before returning at the end.
    std::atomic<bool> moving = true;
    std::thread mover([&] { vesk::bench::moveWindows(x.display(), moving, 30); });

    QJsonObject settings;
    settings.insert(QStringLiteral("allInOneShortcutIntroduced"), true);
    // The encoded shortcuts are binary, so they are stored as Base64 text under "$data"; Base64 is
    // plain ASCII, which fromLatin1 keeps unchanged.
    settings.insert(QStringLiteral("captureShortcuts"),
                    QJsonObject{{QStringLiteral("$data"),
                                 QString::fromLatin1(vesk::ShortcutManager::encode(vesk::ShortcutManager::defaults()).toBase64())}});
    if (!vesk::bench::writeDefaults(x, settings)) return 1;

    QProcess vesk;
    if (!x.startVesk(vesk, {}, sound.environment(x.environment())) || !x.waitForWindow(QStringLiteral("^Vesk$"))) {
        std::fprintf(stderr, "Vesk did not start\n");
        return 1;
    }
    const qint64 pid = vesk.processId();
    // Lets start-up settle, so that its work does not count as idle memory.
    QThread::sleep(3);
    std::printf("%d recordings of %d s, 1920 x 1080, resident memory of Vesk\n", recordings, recordSeconds);
    std::printf("idle before the first: %6.0f MB\n", statusMegabytes(pid, "VmRSS"));
    for (int recording = 1; recording <= recordings; ++recording) {
        // The same keys start the recording here and stop it after the samples below.
        x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+super+r")});
        if (!x.waitForWindow(QStringLiteral("^Vesk · Recording$"))) {
            std::fprintf(stderr, "recording %d did not start\n", recording);
            // Leaves the loop rather than main, so the peak is still printed and the mover, Vesk
            // and the pattern are still shut down.
            break;
        }
        double during = 0;
        // 8 s gives 80 samples, one after each 100 ms sleep; a spike between two samples is not
        // seen here.
        for (int tenth = 0; tenth < recordSeconds * 10; ++tenth) {
            QThread::msleep(100);
            during = std::max(during, statusMegabytes(pid, "VmRSS"));
        }
        x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+super+r")});
        // Counts on a library that starts empty and keeps each video: after recording 3 it must
        // hold at least 3.
        if (!waitFor([&] { return x.library().size() >= recording; }, 120000)) {
            std::fprintf(stderr, "recording %d did not reach the library\n", recording);
            break;
        }
        QThread::sleep(5);
        std::printf("recording %d: during %6.0f MB, idle after %6.0f MB\n", recording, during, statusMegabytes(pid, "VmRSS"));
        std::fflush(stdout);
    }
    // VmHWM is the kernel's own high-water mark over the whole life of the process, so it includes
    // start-up, saving and spikes between samples. It must be read while Vesk still runs.
    std::printf("peak %6.0f MB\n", statusMegabytes(pid, "VmHWM"));
    moving = false;
    mover.join();
    vesk.terminate();
    vesk.waitForFinished(15000);
    pattern.closeWriteChannel();
    pattern.waitForFinished(5000);
    return 0;
}
