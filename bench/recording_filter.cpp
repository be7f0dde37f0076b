// The content filter on one 1920 × 1080 recorded frame, as the grabber thread runs it: Vesk's recording
// controls left out of an ordinary desktop; the clean desktop in a colour and with the custom picture, six
// windows kept; and the window-list refresh the recorder runs on the main thread every 300 ms.
#include "capture/CaptureSettings.h"
#include "capture/CaptureWallpaper.h"
#include "recording/RecordingFilter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace vesk;

namespace {

// A display whose two rectangles are both 1920 × 1080 at the origin, the size of the frame in
// applyFilter.
const ScreenDisplay screen{1, QStringLiteral("DP-1"), QRectF(0, 0, 1920, 1080), 1, QRect(0, 0, 1920, 1080)};

// Returns the same eight windows on each call: a dock, six ordinary windows and one marked as our
// own.
QList<ScreenWindow> desktopWindows()
{
    QList<ScreenWindow> windows;
    const auto add = [&windows](QRect rect, WindowKind kind, bool own) {
        ScreenWindow window;
        // Taken before the append, so ids run from 1 (the dock) to 8 (the controls) and none is 0.
        window.id = quint32(windows.size() + 1);
        window.frameRect = rect;
        window.clientRect = rect;
        window.kind = kind;
        window.onScreen = true;
        window.own = own;
        windows.append(window);
    };
    add(QRect(0, 0, 1920, 28), WindowKind::dock, false);
    // Each window is offset from the last and overlaps it; the sixth starts at 830, 510 and so
    // ends 30 pixels below the screen.
    for (int i = 0; i < 6; ++i) add(QRect(80 + 150 * i, 60 + 90 * i, 900, 600), WindowKind::normal, false);
    add(QRect(1420, 954, 480, 126), WindowKind::utility, true);  // the recording controls
    return windows;
}

// The shared body of the three frame benchmarks. Filter and frame are made before the loop, so
// only apply is timed. `wallpaper` may be null; otherwise it must outlive the call.
void applyFilter(benchmark::State& state, const CaptureSettings& settings, const CaptureWallpaper* wallpaper)
{
    const RecordingFilter filter(desktopWindows(), screen, screen.nativeRect, wallpaper, settings, false);
    QImage frame(1920, 1080, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels.
    frame.fill(Qt::darkCyan);
    for (auto _ : state) {
        filter.apply(frame, QPoint(0, 0));
        // Keeps the optimiser from dropping work whose result is never read.
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void ownWindowsOnly(benchmark::State& state)
{
    applyFilter(state, CaptureSettings{}, nullptr);
}
BENCHMARK(ownWindowsOnly)->Unit(benchmark::kMicrosecond);

void cleanDesktopColour(benchmark::State& state)
{
    CaptureSettings settings;
    settings.cleanDesktop = true;
    settings.captureBackground = QStringLiteral("Ocean");
    applyFilter(state, settings, nullptr);
}
BENCHMARK(cleanDesktopColour)->Unit(benchmark::kMicrosecond);

void cleanDesktopPicture(benchmark::State& state)
{
    CaptureSettings settings;
    settings.cleanDesktop = true;
    settings.captureBackground = QStringLiteral("Custom image");
    // 3:2, so it has neither the size nor the shape of the 16:9 screen.
    QImage picture(2400, 1600, QImage::Format_RGB32);
    picture.fill(Qt::magenta);
    const CaptureWallpaper wallpaper(picture, screen);
    applyFilter(state, settings, &wallpaper);
}
BENCHMARK(cleanDesktopPicture)->Unit(benchmark::kMicrosecond);

void refresh(benchmark::State& state)
{
    CaptureSettings settings;
    settings.cleanDesktop = true;
    RecordingFilter filter(desktopWindows(), screen, screen.nativeRect, nullptr, settings, false);
    // Built once outside the loop; each refresh gets this same list, equal to the one the filter
    // started with.
    const QList<ScreenWindow> windows = desktopWindows();
    for (auto _ : state) filter.refresh(windows);
}
BENCHMARK(refresh)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when constructed;
    // offscreen needs no display server.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
