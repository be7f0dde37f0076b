// Costs of the camera during and after a recording:
//   live: drawing 720p camera pictures at 30 fps into a 1920 × 1080 part's pictures as they are encoded
//         (CameraRecording), in CPU milliseconds per picture and as a share of one core at 30 fps;
//   composite: the picture-in-picture of a 1920 × 1080, 30 fps part with sound and a camera clip an earlier
//         version recorded (CameraMovieExport, for its recovered takes), in output frames per second and as a
//         multiple of real time.
//   bench_camera_export [seconds of the part, 20 by default]
#include "Measure.h"
#include "platform/media/VideoWriter.h"
#include "recording/capture/CameraMovieExport.h"
#include "recording/capture/CameraRecording.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace vesk;
using namespace vesk::bench;
using media::Time;

namespace {

// The recorder's camera with its pictures handed over here rather than by a camera.
class LiveCamera : public CameraRecording {
public:
    LiveCamera()
        : CameraRecording(CameraOverlayOptions{}, QSize(1920, 1080), {})
    {
    }
    void hand(const QImage& picture, std::chrono::nanoseconds time) { take(picture, time); }
};

QImage scene(QSize size, int index, QColor base)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(base);
    QPainter painter(&picture);
    painter.fillRect(QRect((index * 13) % size.width(), size.height() / 3, size.width() / 8, size.height() / 4), Qt::white);
    painter.drawText(QRect(20, 20, 400, 60), QStringLiteral("frame %1").arg(index));
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const double seconds = argc > 1 ? std::max(1.0, QString::fromLocal8Bit(argv[1]).toDouble()) : 20;
    const int frames = int(seconds * 30);
    QTemporaryDir folder;

    // The camera's pictures, drawn into the screen's as they are encoded: each camera picture cut to the square
    // on the camera's thread, then drawn on the screen's drawing thread.
    std::vector<QImage> camera;
    for (int i = 0; i < 30; ++i) camera.push_back(scene(QSize(1280, 720), i, QColor(40, 120, 200)));
    {
        LiveCamera live;
        std::vector<QImage> screens;
        for (int i = 0; i < 30; ++i) screens.push_back(scene(QSize(1920, 1080), i, QColor(230, 230, 225)));
        double taking = 0, drawing = 0;
        for (int i = 0; i < frames; ++i) {
            const std::chrono::nanoseconds time(qint64(i) * 1'000'000'000 / 30);
            double before = cpuMs();
            live.hand(camera[size_t(i % 30)], time);
            taking += cpuMs() - before;
            QImage& screen = screens[size_t(i % 30)];
            before = cpuMs();
            live.draw(screen, time);
            drawing += cpuMs() - before;
        }
        std::printf("live: %d pictures 1280x720 into 1920x1080, %.2f ms CPU to cut and %.2f ms to draw each, %.0f%% of a core at 30 fps\n",
                    frames, taking / frames, drawing / frames, (taking + drawing) / frames * 30 / 10);
    }

    // The camera clip of a part that an earlier version recorded, composited when its take is recovered.
    const QString clip = folder.filePath(QStringLiteral("Vesk-camera-bench.mov"));
    const qint64 origin = 0;
    {
        media::VideoWriter::Settings settings;
        settings.size = QSize(1280, 720);
        settings.container = media::VideoWriter::Container::QuickTime;
        settings.preset = QStringLiteral("superfast");
        media::VideoWriter writer(clip, settings);
        for (int i = 0; i < frames; ++i) writer.addFrame(camera[size_t(i % 30)], Time(i, 30));
        writer.finish(Time::fromSeconds(seconds, 30));
    }

    // The part's screen video with sound.
    const QString screen = folder.filePath(QStringLiteral("part.mp4"));
    {
        media::VideoWriter::Settings settings;
        settings.size = QSize(1920, 1080);
        settings.audioTracks = 1;
        settings.preset = QStringLiteral("ultrafast");
        media::VideoWriter writer(screen, settings);
        std::vector<float> tone(size_t(48000 * seconds) * 2);
        for (size_t i = 0; i < tone.size() / 2; ++i) tone[2 * i] = tone[2 * i + 1] = float(0.2 * std::sin(i * 0.03));
        writer.addAudio(0, Time::zero(), tone);
        for (int i = 0; i < frames; ++i) writer.addFrame(scene(QSize(1920, 1080), i, QColor(230, 230, 225)), Time(i, 30));
        writer.finish(Time::fromSeconds(seconds, 30));
    }

    const QString composite = folder.filePath(QStringLiteral("camera-bench.mp4"));
    const double cpuBefore = cpuMs();
    QElapsedTimer wall;
    wall.start();
    CameraMovieExport::exportMovie({screen, origin + 250'000'000, clip, origin, CameraOverlayOptions{}, composite});
    const double elapsed = wall.elapsed() / 1000.0;
    std::printf("composite: %.0f s part at 1920x1080 in %.1f s wall, %.1f s CPU: %.0f frames per second, %.1fx real time\n",
                seconds, elapsed, (cpuMs() - cpuBefore) / 1000, frames / elapsed, seconds / elapsed);
    return 0;
}
