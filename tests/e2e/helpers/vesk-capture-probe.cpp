// Developer tool over the screen stream: records a display, an area or a window with optional sound into
// an MP4 file, then prints what it kept. Warnings and the sentence of a stream that stopped on its own go
// to standard error; a recording that could not be made exits 1. With --announce it first prints "recording"
// once the first picture is written, so a caller can act on a recording that is really under way. With
// --end-after-click S the recording ends S seconds after the first click (--seconds is then the longest it
// waits for one), however late that click comes. With --losses it also prints, before its counts, one line
// for each frame after which ticks were lost: the time since the first picture, what was lost before it
// (missed deadlines, grabs left out for want of room) and whether the output dropped the frame itself.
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
    // The recording lasts `seconds` from its first picture, however long starting took.
    std::once_flag firstPicture;
    stream.addFrameObserver([&](std::chrono::nanoseconds time) {
        std::call_once(firstPicture, [&] {
            const auto end = time + std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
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
        });
    });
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
        bool ending = false;
        clickWatch = X11PointerInput().watchPresses([&, ending](const PointerPress& press) mutable {
            if (ending) return;
            ending = true;
            const std::chrono::duration<double> end(press.time + afterClick);
            stream.endAt(std::chrono::duration_cast<std::chrono::nanoseconds>(end));
            // Quits no earlier than the end: every grab up to it is in.
            QTimer::singleShot(std::chrono::milliseconds(qint64(afterClick * 1000) + 1), &app, &QCoreApplication::quit);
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
