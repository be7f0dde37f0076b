// Costs of the preview player on a 30-second 1920 × 1080 H.264 recording at 60 fps with a keyframe every 2 s
// (longer than the frames the player keeps around the playhead hold, so seeks far away decode), drawn in a
// view of 1280 × 720 device pixels:
//   play: its last 5 s played in real time on the system clock; CPU (all threads) per second of playback, and
//         the pictures never presented because they were not decoded before the next one was due;
//   seek: 100 exact seeks to random times, one after the other; median and worst of the time from the call to
//         the first picture shown (a nearby one while a long way is decoded, else the exact one) and to the
//         completion;
//   scrub: the same for exact seeks along drags of the playhead as a mouse makes them: a step of 1/30 s every
//         8 ms (125 moves a second), or once the previous seek completes when that takes longer. A drag from
//         0.5 s to 3.5 s and back, twice (across the keyframe at 2 s each way), and a drag that grabs the
//         playhead at 4.9 s after a jump, goes back to 0.5 s and forward again to 2.5 s. Most of these seeks
//         land on pictures the player still keeps from the way there: their medians time that cache, the
//         worst figures the decoding;
//   memory: peak resident memory while playing and seeking, and while scrubbing.
//   taskset -c 0,1 bench_preview_player    (two cores)
#include "Measure.h"
#include "platform/media/Player.h"
#include "platform/media/SystemClock.h"
#include "platform/media/VideoWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::bench;
using media::Time;

namespace {

constexpr QSize hd(1920, 1080);
constexpr int fps = 60;
constexpr int length = 30;
constexpr int played = 5;

// Screen-like pictures: panels of text on a gradient and a block that moves every frame.
QImage picture(int index)
{
    QImage image(hd, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, hd.width(), hd.height());
    gradient.setColorAt(0, QColor(30, 48, 70));
    gradient.setColorAt(1, QColor(122, 240, 189));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(120, 100, 900, 700), QColor(245, 245, 245));
    for (int line = 0; line < 24; ++line) painter.drawText(140, 140 + line * 26, QStringLiteral("Line %1, frame %2").arg(line).arg(index));
    painter.fillRect(QRect(1100 + index * 2, 300 + index / 2, 240, 160), QColor(220, 60, 60));
    return image;
}

// Every condition waited for is met by an event, so the main thread sleeps in between, as the application's does.
void runUntil(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Peak resident memory since the last reset, in MiB; resetting makes the current size the peak.
double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

struct Latencies {
    std::vector<double> picture;
    std::vector<double> exact;

    void print(const char* what)
    {
        std::sort(picture.begin(), picture.end());
        std::sort(exact.begin(), exact.end());
        std::printf("%s: first picture median %.1f ms, worst %.1f ms; exact median %.1f ms, worst %.1f ms\n", what,
                    picture[picture.size() / 2], picture.back(), exact[exact.size() / 2], exact.back());
    }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    notePeakReset();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hd60.mp4"));
    {
        media::VideoWriter::Settings settings;
        settings.size = hd;
        settings.frameRate = fps;
        media::VideoWriter writer(path, settings);
        for (int i = 0; i < fps * length; ++i) writer.addFrame(picture(i), Time(i, fps));
        writer.finish();
    }

    resetPeakResident();
    media::Player player(std::make_shared<media::SystemClock>());
    player.setPictureSize(QSize(1280, 720));
    player.replaceCurrentItem(std::make_shared<media::PlayerItem>(path));
    runUntil([&] { return !player.currentFrame().isNull(); });
    bool atStart = false;
    player.seek(Time(length - played, 1), [&](bool) { atStart = true; });
    runUntil([&] { return atStart; });

    int presented = 0;
    QObject::connect(&player, &media::Player::frameChanged, [&] { ++presented; });
    int ended = 0;
    QObject::connect(&player, &media::Player::playedToEnd, [&] { ++ended; });
    QElapsedTimer wall;
    const double cpu = cpuMs();
    wall.start();
    player.play();
    runUntil([&] { return ended > 0; });
    const double playedMs = double(wall.nsecsElapsed()) / 1e6;
    const double cpuPerSecond = (cpuMs() - cpu) / (playedMs / 1000);
    // The first picture was on screen before playing.
    const int expected = fps * played - 1;
    std::printf("play   %d s at %d fps: %.0f ms wall, CPU %.0f%% of one core, %d of %d pictures not presented\n", played,
                fps, playedMs, cpuPerSecond / 10, expected - presented, expected);

    const auto seekTo = [&](const Time& target, Latencies& latencies) {
        bool done = false;
        std::optional<double> picture;
        QElapsedTimer timer;
        const QMetaObject::Connection shown = QObject::connect(&player, &media::Player::frameChanged, [&] {
            if (!picture) picture = double(timer.nsecsElapsed()) / 1e6;
        });
        timer.start();
        player.seek(target, [&](bool) { done = true; });
        runUntil([&] { return done; });
        const double exact = double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(shown);
        latencies.picture.push_back(picture.value_or(exact));
        latencies.exact.push_back(exact);
    };
    Latencies random;
    for (int i = 0; i < 100; ++i) seekTo(Time(QRandomGenerator::global()->bounded(length * 1000), 1000), random);
    random.print("seek   100 random exact seeks");

    std::printf("memory peak resident while playing and seeking: %.0f MiB\n", peakResidentMiB());
    resetPeakResident();

    QElapsedTimer paced;
    paced.start();
    qint64 lastMove = 0;
    Latencies ignored;
    const auto drag = [&](const char* what, Time from, const std::vector<std::pair<Time, Time>>& legs) {
        seekTo(from, ignored);
        Latencies latencies;
        for (const auto& [start, end] : legs) {
            const Time step = end > start ? Time(1, 30) : Time(-1, 30);
            for (Time at = start + step; end > start ? at <= end : at >= end; at = at + step) {
                // The next move of the mouse.
                const qint64 early = lastMove + 8 - paced.elapsed();
                if (early > 0) QThread::msleep(early);
                lastMove = paced.elapsed();
                seekTo(at, latencies);
            }
        }
        latencies.print(qPrintable(QStringLiteral("scrub  %1 (%2 seeks)").arg(QString::fromUtf8(what)).arg(latencies.exact.size())));
    };
    const Time half(1, 2);
    drag("0.5 s to 3.5 s and back, twice", half,
         {{half, Time(7, 2)}, {Time(7, 2), half}, {half, Time(7, 2)}, {Time(7, 2), half}});
    drag("grabbed at 4.9 s, back to 0.5 s, on to 2.5 s", Time(49, 10), {{Time(49, 10), half}, {half, Time(5, 2)}});
    std::printf("scrub medians time the pictures the player keeps around the playhead; the worst figures time decoding\n");
    std::printf("memory peak resident while scrubbing: %.0f MiB\n", peakResidentMiB());
    return 0;
}
