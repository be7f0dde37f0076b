// Costs of the preview player on a 1920 × 1080 H.264 recording at 60 fps with a keyframe every 2 s:
//   play: 5 s played in real time on the system clock; CPU (all threads) per second of playback, and the
//         pictures never presented because they were not decoded before the next one was due;
//   seek: 100 exact seeks to random times, from the call to the completion; median and worst;
//   scrub: exact seeks along a drag of the playhead, 1/30 s apart, from 0.5 s to 3.5 s and back twice
//         (across the keyframe at 2 s each way), each from the call to the completion; median and worst.
//   taskset -c 0,1 bench_preview_player    (two cores)
#include "Measure.h"
#include "platform/media/Player.h"
#include "platform/media/SystemClock.h"
#include "platform/media/VideoWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::bench;
using media::Time;

namespace {

constexpr QSize hd(1920, 1080);
constexpr int fps = 60;
constexpr int seconds = 5;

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

void runUntil(const std::function<bool()>& done)
{
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hd60.mp4"));
    {
        media::VideoWriter::Settings settings;
        settings.size = hd;
        settings.frameRate = fps;
        media::VideoWriter writer(path, settings);
        for (int i = 0; i < fps * seconds; ++i) writer.addFrame(picture(i), Time(i, fps));
        writer.finish();
    }

    media::Player player(std::make_shared<media::SystemClock>());
    player.replaceCurrentItem(std::make_shared<media::PlayerItem>(path));
    runUntil([&] { return !player.currentFrame().isNull(); });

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
    const int expected = fps * seconds - 1;
    std::printf("play   %d s at %d fps: %.0f ms wall, CPU %.0f%% of one core, %d of %d pictures not presented\n", seconds,
                fps, playedMs, cpuPerSecond / 10, expected - presented, expected);

    const auto seekTo = [&](const Time& target) {
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        player.seek(target, [&](bool) { done = true; });
        runUntil([&] { return done; });
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> latencies;
    for (int i = 0; i < 100; ++i) latencies.push_back(seekTo(Time(QRandomGenerator::global()->bounded(seconds * 1000), 1000)));
    std::sort(latencies.begin(), latencies.end());
    std::printf("seek   100 random exact seeks: median %.1f ms, worst %.1f ms\n", latencies[50], latencies.back());

    std::vector<double> scrub;
    seekTo(Time(1, 2));
    for (int pass = 0; pass < 2; ++pass) {
        for (int step = 1; step <= 90; ++step) scrub.push_back(seekTo(Time(1, 2) + Time(step, 30)));
        for (int step = 89; step >= 0; --step) scrub.push_back(seekTo(Time(1, 2) + Time(step, 30)));
    }
    std::sort(scrub.begin(), scrub.end());
    std::printf("scrub  %zu exact seeks along a drag: median %.1f ms, worst %.1f ms\n", scrub.size(), scrub[scrub.size() / 2],
                scrub.back());
    return 0;
}
