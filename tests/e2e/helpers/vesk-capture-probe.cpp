// Developer tool over the screen stream: records a display, an area or a window with optional sound into
// an MP4 file, then prints what it kept. Warnings and the sentence of a stream that stopped on its own go
// to standard error; a recording that could not be made exits 1. With --announce it first prints "recording"
// once the first picture is written, so a caller can act on a recording that is really under way. With
// --end-after-click S the recording ends with the first picture taken S seconds or more after the first
// picture at or after the first click (--seconds is then the longest it waits for one), however late they
// come. With --losses it also prints, before its counts, one line for each frame after which ticks were lost:
// the time since the first picture, what was lost before it (missed deadlines, grabs left out for want of
// room) and whether the output dropped the frame itself.
#include "platform/PlatformError.h"
#include "platform/ProcessMemory.h"
#include "platform/input/X11PointerInput.h"
#include "platform/screen/ScreenRecordingOutput.h"
#include "platform/screen/ScreenStream.h"
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbWindowGeometry.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using namespace vesk;

int usage()
{
    QTextStream(stderr) << "usage: vesk-capture-probe (--display | --area X,Y,W,H | --window ID) [--seconds S] [--fps N]\n"
                           "                          [--system-audio] [--mic] [--cursor] [--clicks] [--announce]\n"
                           "                          [--end-after-click S] [--losses] --out FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // The heap set up as the app's, so that what the probe measures is what a recording in the app costs.
    ProcessMemory::configure();
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    ScreenStream::Configuration configuration;
    configuration.showsCursor = false;
    configuration.streamName = QStringLiteral("Vesk — capture probe");
    double seconds = 2;
    QString out;
    bool display = false;
    bool area = false;
    bool announce = false;
    bool losses = false;
    double afterClick = 0;
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        const auto value = [&args]() { return args.isEmpty() ? QString() : args.takeFirst(); };
        if (option == QLatin1String("--display")) {
            display = true;
        } else if (option == QLatin1String("--area")) {
            const QStringList parts = value().split(QLatin1Char(','));
            if (parts.size() != 4) return usage();
            configuration.sourceRect = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
            area = true;
        } else if (option == QLatin1String("--window")) {
            bool ok = false;
            configuration.window = value().toUInt(&ok, 0);
            if (!ok) return usage();
        } else if (option == QLatin1String("--seconds")) {
            seconds = value().toDouble();
        } else if (option == QLatin1String("--fps")) {
            configuration.framesPerSecond = value().toInt();
        } else if (option == QLatin1String("--system-audio")) {
            configuration.capturesAudio = true;
        } else if (option == QLatin1String("--mic")) {
            configuration.captureMicrophone = true;
        } else if (option == QLatin1String("--cursor")) {
            configuration.showsCursor = true;
        } else if (option == QLatin1String("--clicks")) {
            configuration.showMouseClicks = true;
        } else if (option == QLatin1String("--announce")) {
            announce = true;
        } else if (option == QLatin1String("--losses")) {
            losses = true;
        } else if (option == QLatin1String("--end-after-click")) {
            afterClick = value().toDouble();
            if (afterClick <= 0) return usage();
        } else if (option == QLatin1String("--out")) {
            out = value();
        } else {
            return usage();
        }
    }
    if (out.isEmpty() || int(display) + int(area) + int(configuration.window != 0) != 1 || seconds <= 0) return usage();

    QTextStream err(stderr);
    try {
        XcbConnection x;
        if (display) {
            configuration.sourceRect = QRect(0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels);
        } else if (configuration.window != 0) {
            const auto geometry = XcbWindowGeometry::of(x, configuration.window);
            if (!geometry) {
                err << "That window is no longer available. Choose another window.\n";
                return 1;
            }
            configuration.size = geometry->clientRect.size();
        }
    } catch (const PlatformError& error) {
        err << error.what() << "\n";
        return 1;
    }

    std::mutex lock;
    QString failure;
    const auto report = [&](const QString& prefix, const QString& sentence) {
        std::lock_guard guard(lock);
        err << prefix << sentence << "\n";
        err.flush();
    };
    ScreenStream::Handlers streamHandlers;
    streamHandlers.didStopWithError = [&](const QString& sentence) {
        report(QStringLiteral("stopped: "), sentence);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    streamHandlers.warning = [&](const QString& sentence) { report(QStringLiteral("warning: "), sentence); };
    ScreenRecordingOutput::Handlers outputHandlers;
    outputHandlers.didFail = [&](const QString& sentence) {
        std::lock_guard guard(lock);
        failure = sentence;
    };
    auto output = std::make_shared<ScreenRecordingOutput>(out, outputHandlers);
    ScreenStream stream(configuration, streamHandlers);
    stream.addRecordingOutput(output);
    // Ends the recording at `end` on the host clock and quits once it is past, from any thread.
    const auto endAt = [&app, &stream](std::chrono::nanoseconds end) {
        QMetaObject::invokeMethod(
            &app,
            [&app, &stream, end] {
                const auto now = std::chrono::steady_clock::now().time_since_epoch();
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
                // A coarse timer, Qt's choice for long ones, may fire 5% early or late.
                QTimer::singleShot(std::max<qint64>(0, left.count()) + 1, Qt::PreciseTimer, &app, [&app, &stream, end] {
                    stream.endAt(end);
                    app.quit();
                });
            },
            Qt::QueuedConnection);
    };
    const auto secondsFrom = [](std::chrono::nanoseconds time, double seconds) {
        return time + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    };
    // The recording lasts `seconds` from its first picture, however long starting took.
    std::once_flag firstPicture;
    stream.addFrameObserver([&](std::chrono::nanoseconds time) {
        std::call_once(firstPicture, [&] { endAt(secondsFrom(time, seconds)); });
    });
    // With --end-after-click it ends with the first picture taken `afterClick` or more after the first picture
    // at or after the first click, where that click's ring starts: however long a busy machine takes no
    // picture, the recording holds the whole ring and a picture after it.
    std::atomic<qint64> clickedAt{-1};
    std::optional<std::chrono::nanoseconds> firstAfterClick;
    bool endedAfterClick = false;
    if (afterClick > 0) {
        stream.addFrameObserver([&](std::chrono::nanoseconds time) {
            const qint64 click = clickedAt.load();
            if (endedAfterClick || click < 0 || time.count() < click) return;
            if (!firstAfterClick) firstAfterClick = time;
            if (time < secondsFrom(*firstAfterClick, afterClick)) return;
            endedAfterClick = true;
            // That picture is shown for a frame; a picture is kept only for the time it is shown before the end.
            endAt(secondsFrom(time, 1.0 / configuration.framesPerSecond));
        });
    }
    // Read on the drawing thread, which draws one frame at a time; printed after stop() has joined it.
    struct Loss {
        std::chrono::nanoseconds time;
        qint64 missed;
        qint64 undrawn;
        bool dropped;
    };
    std::vector<Loss> lost;
    qint64 seenMissed = 0;
    qint64 seenUndrawn = 0;
    qint64 seenDropped = 0;
    std::optional<std::chrono::nanoseconds> firstTime;
    std::chrono::nanoseconds previousTime{0};
    // Called before the output gets the frame: a drop counted since the last call was the previous frame's.
    const auto countLosses = [&](std::optional<std::chrono::nanoseconds> time) {
        const qint64 missed = stream.missedTicks();
        const qint64 undrawn = stream.framesUndrawn();
        const qint64 dropped = output->framesDropped();
        if (dropped > seenDropped) {
            if (!lost.empty() && lost.back().time == previousTime) lost.back().dropped = true;
            else lost.push_back({previousTime, 0, 0, true});
        }
        if (time && (missed > seenMissed || undrawn > seenUndrawn)) {
            lost.push_back({*time, missed - seenMissed, undrawn - seenUndrawn, false});
        }
        seenMissed = missed;
        seenUndrawn = undrawn;
        seenDropped = dropped;
        if (time) previousTime = *time;
    };
    if (losses) {
        stream.addFrameObserver([&](std::chrono::nanoseconds time) {
            if (!firstTime) firstTime = time;
            countLosses(time);
        });
    }
    const auto started = std::chrono::steady_clock::now();
    try {
        stream.start();
    } catch (const std::exception& error) {
        err << error.what() << "\n";
        return 1;
    }
    QTimer firstWritten;
    if (announce) {
        QObject::connect(&firstWritten, &QTimer::timeout, &app, [&] {
            if (output->framesWritten() == 0) return;
            firstWritten.stop();
            QTextStream(stdout) << "recording\n" << Qt::flush;
        });
        firstWritten.start(10);
    }
    std::shared_ptr<void> clickWatch;
    if (afterClick > 0) {
        clickWatch = X11PointerInput().watchPresses([&](const PointerPress& press) {
            qint64 unset = -1;
            clickedAt.compare_exchange_strong(unset, secondsFrom(std::chrono::nanoseconds(0), press.time).count());
        });
    }
    // The event loop runs for the clicks the stream watches. A stream that never delivers a picture ends too.
    QTimer::singleShot(int(seconds * 1000) + 10000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    stream.stop();
    if (!failure.isEmpty()) {
        err << failure << "\n";
        return 1;
    }
    if (losses) {
        countLosses(std::nullopt);
        QTextStream out(stdout);
        if (firstTime) {
            out << "first picture " << (*firstTime - started.time_since_epoch()).count() / 1'000'000 << " ms after start\n";
        }
        for (const Loss& loss : lost) {
            const double at = std::chrono::duration<double, std::milli>(loss.time - firstTime.value_or(loss.time)).count();
            out << "  at " << QString::number(at, 'f', 1) << " ms";
            if (loss.missed > 0) out << "  missed " << loss.missed << " before";
            if (loss.undrawn > 0) out << "  left out " << loss.undrawn << " before";
            if (loss.dropped) out << "  dropped by the output";
            out << "\n";
        }
    }
    QTextStream(stdout) << "frames " << output->framesWritten() << " dropped " << output->framesDropped() + stream.framesUndrawn() << " missed "
                        << stream.missedTicks() << "\n";
    return 0;
}
