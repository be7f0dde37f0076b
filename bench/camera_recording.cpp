// The camera's pictures in a take made by the real recorder with the synthetic camera (1280 × 720 at 30 fps) on a
// private 1920 × 1080 Xvfb with moving windows and system sound: how many different camera pictures each second
// of the saved video shows (the pictures that reached the camera clip), and the longest time one camera picture
// stays on screen. The synthetic camera turns its colour a little with every picture, so the camera square's
// hue names the picture. The program runs itself a second time, on the private display, to do the recording.
// For a busy machine, run it and a load on the same two cores:
//   taskset -c 0,1 stress-ng --cpu 4 & taskset -c 0,1 bench_camera_recording
//   bench_camera_recording [seconds, 20 by default]
#include "DisplayRecording.h"
#include "MovingWindows.h"
#include "RecordingStage.h"
#include "app/FeatureHooks.h"
#include "library/AppModel.h"
#include "platform/media/FrameSource.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// Hue in degrees of the coloured pixels of the square (the synthetic camera's white bar left out); -1 when none.
double hueOf(const QImage& image, const QRect& square)
{
    double red = 0, green = 0, blue = 0;
    int count = 0;
    for (int y = square.top(); y <= square.bottom(); y += 2) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = square.left(); x <= square.right(); x += 2) {
            const QRgb pixel = row[x];
            if (std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 200) continue;
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    }
    if (count == 0) return -1;
    return QColor::fromRgbF(float(red / count / 255), float(green / count / 255), float(blue / count / 255)).hueF() * 360;
}

void analyse(const QString& video, const vesk::CameraOverlayOptions& options)
{
    using vesk::media::Time;
    const vesk::media::Asset asset = vesk::media::Asset::probe(video);
    const double duration = asset.duration().seconds();
    vesk::media::FrameSource source(asset);
    const QSize size = source.outputSize();
    // The middle of the camera's circle, clear of its outline.
    const QRectF placed = options.topLeftRect(QSizeF(size));
    const QRect square = QRectF(placed.center() - QPointF(placed.width() / 4, placed.height() / 4), placed.size() / 2).toRect();
    const int rate = 30;
    std::vector<Time> times;
    for (int k = 0; (k + 0.5) / rate < duration; ++k) times.push_back(Time(k, rate));
    const std::vector<vesk::media::FrameSource::Frame> frames = source.frames(times);
    std::vector<int> perSecond(size_t(std::ceil(duration)), 0);
    double previous = -2;
    double heldSince = 0, longestHold = 0, longestAt = 0;
    for (const auto& frame : frames) {
        const double t = frame.time.seconds();
        const double hue = hueOf(frame.image, square);
        // Successive pictures are 3 degrees apart.
        const bool changed = previous < -1 || std::abs(hue - previous) > 1.2;
        if (changed) {
            if (t - heldSince > longestHold) {
                longestHold = t - heldSince;
                longestAt = heldSince;
            }
            heldSince = t;
            previous = hue;
            perSecond[std::min(perSecond.size() - 1, size_t(t))] += 1;
        }
    }
    if (duration - heldSince > longestHold) {
        longestHold = duration - heldSince;
        longestAt = heldSince;
    }
    int total = 0;
    int fewest = rate;
    // The first and last seconds are partly without camera or cut; the whole seconds between count.
    for (size_t s = 1; s + 1 < perSecond.size(); ++s) {
        total += perSecond[s];
        fewest = std::min(fewest, perSecond[s]);
    }
    const int counted = std::max<int>(1, int(perSecond.size()) - 2);
    std::printf("%.1f s video at %dx%d\n", duration, size.width(), size.height());
    std::printf("camera pictures per second  %5.1f mean, %d fewest (of 30)\n", double(total) / counted, fewest);
    std::printf("longest camera hold         %5.0f ms at %.2f s\n", longestHold * 1000, longestAt);
    std::printf("per second:");
    for (const int count : perSecond) std::printf(" %d", count);
    std::printf("\n");
}

int record(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 20;
    vesk::installFeatureHooks();
    auto& model = vesk::AppModel::shared();
    model.setCameraEnabled(true);
    if (!vesk::bench::startDisplayRecording()) return 1;
    std::atomic<bool> moving = true;
    std::thread mover([&] { vesk::bench::moveWindows(qEnvironmentVariable("DISPLAY"), moving, 30); });
    vesk::bench::runUntil([] { return false; }, seconds * 1000);
    moving = false;
    mover.join();
    if (!vesk::bench::stopIntoLibrary()) return 1;
    analyse(QDir(model.library()).filePath(model.items().first().filename), model.cameraOptions());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--record") == 0) return record(argc, argv);

    QCoreApplication app(argc, argv);
    vesk::bench::RecordingStage stage(vesk::bench::RecordingStage::Sound::tone);
    if (!stage.start()) return 1;
    QProcessEnvironment camera;
    camera.insert(QStringLiteral("VESK_SYNTHETIC_CAMERA"), QStringLiteral("1"));
    const QString seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("20");
    return stage.runSelf({QStringLiteral("--record"), seconds}, camera);
}
