// The same take made by the real recorder on a private 1920 × 1080 Xvfb with moving windows and system sound,
// without the camera and with the synthetic camera (1280 × 720 at 30 fps): the time from Stop to the video in the
// library against the take's length; how many different screen pictures each second of the saved video shows,
// and how many frames only repeat the screen picture before them; and, with the camera, how many different camera
// pictures each second shows and the longest time one stays on screen. The synthetic camera turns its colour a
// little with every picture, so the camera square's hue names the picture. The program runs itself on the
// private display to do each take. For a busy machine, run it and a load on the same two cores:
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
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <optional>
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

// Whether two frames show the same screen: their pixels outside the camera's square (and its outline) alike,
// every fourth pixel of every fourth row looked at.
bool sameScreen(const QImage& a, const QImage& b, const QRect& camera)
{
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); y += 4) {
        const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); x += 4) {
            if (camera.contains(x, y)) continue;
            const QRgb p = left[x], q = right[x];
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 24) return false;
        }
    }
    return true;
}

// What the saved video of a take of `length` seconds shows of the screen and, when `camera`, of the camera.
void analyse(const QString& video, double length, const std::optional<vesk::CameraOverlayOptions>& camera)
{
    using vesk::media::Time;
    const vesk::media::Asset asset = vesk::media::Asset::probe(video);
    const double duration = asset.duration().seconds();
    vesk::media::FrameSource source(asset);
    const QSize size = source.outputSize();
    const QRectF placed = vesk::CameraOverlayOptions().topLeftRect(QSizeF(size));
    // The whole square and its outline, left out of the screen's comparison; the middle of the camera's circle,
    // clear of its outline, for its pictures.
    const QRect around = placed.adjusted(-6, -6, 6, 6).toRect();
    const QRect square = QRectF(placed.center() - QPointF(placed.width() / 4, placed.height() / 4), placed.size() / 2).toRect();
    const std::vector<Time> times = asset.pictureTimes();
    const size_t seconds = size_t(std::ceil(duration));
    std::vector<int> screenPerSecond(seconds, 0), cameraPerSecond(seconds, 0);
    int repeated = 0;
    QImage previousScreen;
    double previousHue = -2;
    double heldSince = 0, longestHold = 0, longestAt = 0;
    double screenSince = 0, longestScreen = 0, longestScreenAt = 0;
    // A second of pictures at a time: a whole take of decoded pictures does not fit in memory.
    for (size_t from = 0; from < times.size(); from += 30) {
        const std::vector<Time> batch(times.begin() + qsizetype(from), times.begin() + qsizetype(std::min(times.size(), from + 30)));
        for (const auto& frame : source.frames(batch)) {
            const double t = frame.time.seconds();
            const size_t second = std::min(seconds - 1, size_t(std::max(0.0, t)));
            if (!previousScreen.isNull() && sameScreen(previousScreen, frame.image, around)) {
                ++repeated;
            } else {
                if (t - screenSince > longestScreen) {
                    longestScreen = t - screenSince;
                    longestScreenAt = screenSince;
                }
                screenSince = t;
                screenPerSecond[second] += 1;
            }
            previousScreen = frame.image;
            if (!camera) continue;
            const double hue = hueOf(frame.image, square);
            // Successive pictures are 3 degrees apart.
            if (previousHue < -1 || std::abs(hue - previousHue) > 1.2) {
                if (t - heldSince > longestHold) {
                    longestHold = t - heldSince;
                    longestAt = heldSince;
                }
                heldSince = t;
                previousHue = hue;
                cameraPerSecond[second] += 1;
            }
        }
    }
    if (duration - heldSince > longestHold) {
        longestHold = duration - heldSince;
        longestAt = heldSince;
    }
    // The first and last seconds are partly without camera or cut; the whole seconds between count.
    const auto summary = [&](const char* what, const std::vector<int>& perSecond) {
        int total = 0;
        int fewest = 30;
        for (size_t s = 1; s + 1 < perSecond.size(); ++s) {
            total += perSecond[s];
            fewest = std::min(fewest, perSecond[s]);
        }
        const int counted = std::max<int>(1, int(perSecond.size()) - 2);
        std::printf("%-27s %5.1f mean, %d fewest (of 30); per second:", what, double(total) / counted, fewest);
        for (const int count : perSecond) std::printf(" %d", count);
        std::printf("\n");
    };
    std::printf("%.1f s video of a %.1f s take at %dx%d, %zu frames\n", duration, length, size.width(), size.height(), times.size());
    summary("screen pictures per second", screenPerSecond);
    std::printf("longest screen hold         %5.0f ms at %.2f s\n", longestScreen * 1000, longestScreenAt);
    std::printf("frames repeating the screen %5d\n", repeated);
    if (!camera) return;
    summary("camera pictures per second", cameraPerSecond);
    std::printf("longest camera hold         %5.0f ms at %.2f s\n", longestHold * 1000, longestAt);
}

int record(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int seconds = argc > 2 ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 20;
    const bool camera = argc > 3 && qstrcmp(argv[3], "camera") == 0;
    vesk::installFeatureHooks();
    auto& model = vesk::AppModel::shared();
    model.setCameraEnabled(camera);
    if (!vesk::bench::startDisplayRecording()) return 1;
    std::atomic<bool> moving = true;
    std::thread mover([&] { vesk::bench::moveWindows(qEnvironmentVariable("DISPLAY"), moving, 30); });
    vesk::bench::runUntil([] { return false; }, seconds * 1000);
    moving = false;
    mover.join();
    QElapsedTimer clock;
    clock.start();
    if (!vesk::bench::stopIntoLibrary()) return 1;
    const double stopToLibrary = clock.nsecsElapsed() / 1e9;
    std::printf("%s\n", camera ? "with the camera" : "without the camera");
    std::printf("stop to library record      %6.2f s, %.2f x the take's length\n", stopToLibrary, stopToLibrary / seconds);
    analyse(QDir(model.library()).filePath(model.items().first().filename), seconds,
            camera ? std::optional(model.cameraOptions()) : std::nullopt);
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
    // The same take on the same stage, without the camera and with it, each in a library of its own.
    for (const QString& which : {QStringLiteral("screen"), QStringLiteral("camera")}) {
        QTemporaryDir data;
        QProcessEnvironment environment = camera;
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data.path());
        if (const int code = stage.runSelf({QStringLiteral("--record"), seconds, which}, environment); code != 0) return code;
        std::printf("\n");
    }
    return 0;
}
