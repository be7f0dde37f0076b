// Screen stills and the frame stream on a private Xvfb: time per still of the screen as shown and composed
// from six windows (with MIT-SHM and with plain GetImage), next to ffmpeg's x11grab and xwd on the same
// display (whole runs of those programs, when they are installed), and the sustained frame-stream rate at
// 1920 × 1080.
#include "platform/screen/XcbConnection.h"
#include "platform/screen/XcbImageReader.h"
#include "platform/screen/XcbScreenGrabber.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vesk;

namespace {

// Xvfb picks a free display and writes its number to standard output (-displayfd 1).
class Xvfb {
public:
    // Blocks for up to 15 s until the server reports its number: a line "99" becomes the display
    // ":99". If nothing arrives, display_ stays empty, and the callers test for that before they
    // connect.
    explicit Xvfb(const QString& geometry)
    {
        process_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), geometry, QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (process_.waitForReadyRead(15000)) display_ = QStringLiteral(":") + QString::fromLatin1(process_.readLine().trimmed());
    }
    ~Xvfb()
    {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString display() const { return display_; }

private:
    QProcess process_;
    QString display_;
};

// Times in milliseconds. A median of 0 stands for a failed measurement, which print() shows as not
// available.
struct Figure {
    double median = 0;
    double best = 0;
};

// Times each call by itself, one after another. A single failed run discards the whole series and
// returns the zero Figure, so a failure never passes for a fast run. Needs at least one run, since
// the median is read from the list.
template<typename F>
Figure timeRuns(int runs, F&& run)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (!run()) return {};
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // With an even number of runs this is the upper of the two middle values: index 15 of 30, or
    // index 5 of 10.
    return {ms[ms.size() / 2], ms.front()};
}

// True only if the program started, ended by itself within 30 s and returned 0. Called inside
// timeRuns, it makes the figure include launching and ending the process.
bool runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void print(const char* what, int width, int height, Figure figure)
{
    if (figure.median == 0) {
        std::printf("%-28s %4d x %-4d  not available\n", what, width, height);
    } else {
        std::printf("%-28s %4d x %-4d  median %7.2f ms  best %7.2f ms\n", what, width, height, figure.median, figure.best);
    }
}

// Six overlapping plain windows, as on an ordinary desktop.
std::vector<xcb_window_t> showWindows(XcbConnection& x, QSize screen)
{
    std::vector<xcb_window_t> windows;
    for (int i = 0; i < 6; ++i) {
        const xcb_window_t window = xcb_generate_id(x.get());
        // The values must follow the order of the mask bits, back pixel before override redirect.
        // Each window gets its own colour: 0x203040 for the first, 0x403848 for the second. The 1
        // keeps a window manager from placing or framing the window.
        const uint32_t values[] = {0x203040u + 0x201008u * uint32_t(i), 1};
        // Each window is half the screen in size and one sixteenth further right and down. At 1920
        // wide the left edges run from 120 to 720, so the last window ends at 1680, still on the
        // screen.
        xcb_create_window(x.get(), XCB_COPY_FROM_PARENT, window, x.root(), int16_t(screen.width() / 16 * (i + 1)),
                          int16_t(screen.height() / 16 * (i + 1)), uint16_t(screen.width() / 2), uint16_t(screen.height() / 2),
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                          values);
        xcb_map_window(x.get(), window);
        windows.push_back(window);
    }
    // Asking for a reply sends the queued requests and waits until the server has handled them, so
    // the windows are mapped before anything is timed. The reply itself is not used, but the
    // caller owns it and must free it.
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
    return windows;
}

void stills(int width, int height)
{
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    Xvfb x(size + QStringLiteral("x24"));
    if (x.display().isEmpty()) return;
    // The six windows belong to this connection and vanish when it closes, so it has to stay open
    // through all the measurements, including those by ffmpeg and xwd.
    auto connection = std::make_shared<XcbConnection>(x.display());
    const QRect root(0, 0, width, height);
    const std::vector<xcb_window_t> windows = showWindows(*connection, QSize(width, height));
    {
        XcbImageReader screen(*connection, true);
        // An untimed read first, so that one-off setup stays out of the figures.
        screen.readRoot(root);
        print("still, screen as shown", width, height, timeRuns(30, [&] { return !screen.readRoot(root).isNull(); }));
    }
    // Composed from the six windows' own pixmaps over the root background, the topmost left out.
    ScreenComposition composition;
    // Later windows are stacked above earlier ones, so the last one created is the topmost.
    composition.leftOut.insert(windows.back());
    for (bool shm : {true, false}) {
        XcbScreenGrabber grabber(connection, shm);
        grabber.grab(root, composition);  // first grab sets up the segment
        print(shm ? "still, composed, MIT-SHM" : "still, composed, GetImage", width, height,
              timeRuns(30, [&] { return !grabber.grab(root, composition).isNull(); }));
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()) {
        // One raw frame written to /dev/null, so neither encoding nor the disk adds to the time;
        // starting the process and connecting to the display do.
        print("ffmpeg x11grab (process)", width, height, timeRuns(10, [&] {
                  return runProgram(QStringLiteral("ffmpeg"),
                                    {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                     QStringLiteral("x11grab"), QStringLiteral("-video_size"), size, QStringLiteral("-i"),
                                     x.display(), QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
                                     QStringLiteral("rawvideo"), QStringLiteral("-y"), QStringLiteral("/dev/null")});
              }));
    }
    if (!QStandardPaths::findExecutable(QStringLiteral("xwd")).isEmpty()) {
        print("xwd -root (process)", width, height, timeRuns(10, [&] {
                  return runProgram(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent"), QStringLiteral("-display"),
                                                            x.display(), QStringLiteral("-out"), QStringLiteral("/dev/null")});
              }));
    }
}

void stream(double fps)
{
    Xvfb x(QStringLiteral("1920x1080x24"));
    if (x.display().isEmpty()) return;
    XcbScreenGrabber grabber(std::make_shared<XcbConnection>(x.display()));
    auto frames = grabber.stream(QRect(0, 0, 1920, 1080), fps, true);
    // Atomic because frames arrive on another thread while this one sleeps.
    std::atomic<int> count = 0;
    frames->start([&](const QImage&, std::chrono::nanoseconds) { ++count; }, [](const QString& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
    });
    QElapsedTimer clock;
    clock.start();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    // Stopped before the count is read. The clock is read after that, so the rate uses the time
    // that really passed, not the nominal 5 s: 300 frames in 5.0 s give 60 fps.
    frames->stop();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    std::printf("stream 1920 x 1080 asked %3.0f fps: %6.1f fps sustained, %lld ticks dropped in %.1f s\n", fps,
                count / seconds, static_cast<long long>(frames->droppedFrames()), seconds);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    stills(1920, 1080);
    stills(3840, 2160);
    stream(30);
    stream(60);
    // At 240 fps a frame is due about every 4.2 ms; if a grab takes longer, the result shows the
    // highest rate reached rather than the one asked for.
    stream(240);
    return 0;
}
