// Recording 1920 × 1080 at 60 fps for 10 s on the cores this benchmark was given (its own affinity, as the
// caller set it with taskset; a list as the first argument narrows it), next to the ffmpeg command line on the same display in the same run, at the preset ours picks
// and at ffmpeg's default: frames in the file and those that are no repeat of the one before (mpdecimate), of
// those due, CPU cores used and peak memory of each whole process. Windows of a test pattern move across the private
// Xvfb all the while. Then ours again while the text of a 4K capture is recognised on the same cores, at
// normal priority and on idle time only. Then when ours lost frames, and how.
#include "MovingWindows.h"
#include "RecordingStage.h"
#include "platform/ThreadScheduling.h"
#include "platform/recognition/OnDeviceRecognizer.h"
#include "support/BuiltProgram.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>


#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int seconds = 10;
constexpr int fps = 60;

struct Measured {
    double wall = 0;
    double cpu = 0;
    long maxRssKb = 0;
    int exitCode = -1;
};

Measured measure(const QStringList& command, const QString& display, const QString& log)
{
    std::vector<QByteArray> words;
    for (const QString& word : command) words.push_back(word.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const QByteArray displayValue = display.toLocal8Bit();
    const QByteArray logPath = log.toLocal8Bit();
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("DISPLAY", displayValue.constData(), 1);
        ::unsetenv("PULSE_SERVER");
        const int file = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 1);
        ::dup2(file, 2);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    Measured m;
    m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.maxRssKb = usage.ru_maxrss;
    m.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return m;
}

int framesIn(const QString& path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                              QStringLiteral("v:0"), QStringLiteral("-count_packets"), QStringLiteral("-show_entries"),
                                              QStringLiteral("stream=nb_read_packets"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed().toInt();
}

// Frames that are not repeats of the one before, as ffmpeg's own mpdecimate filter counts them: ffmpeg fills
// late grabs with copies, which add nothing, and the encoder makes those copies differ by a little noise,
// so checksums of the decoded pictures would count them as new.
int distinctFramesIn(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostats"), QStringLiteral("-i"), path,
                                            QStringLiteral("-map"), QStringLiteral("0:v:0"), QStringLiteral("-vf"), QStringLiteral("mpdecimate"),
                                            QStringLiteral("-fps_mode"), QStringLiteral("passthrough"), QStringLiteral("-progress"),
                                            QStringLiteral("pipe:1"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    ffmpeg.waitForFinished(300000);
    int kept = 0;
    for (const QByteArray& line : ffmpeg.readAllStandardOutput().split('\n')) {
        if (line.startsWith("frame=")) kept = line.mid(6).trimmed().toInt();
    }
    return kept;
}

// A page of small text lines, as a capture of documents shows them.
QImage textPage(QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(18);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int y = 40; y < size.height() - 20; y += 30) {
        painter.drawText(40, y, QStringLiteral("Line %1: the quarterly figures for every region remain within the planned budget").arg(y));
        painter.drawText(size.width() / 2, y, QStringLiteral("Note %1: recognised text is stored as the capture's search text").arg(y));
    }
    return page;
}

// What the program said about the frames it kept: the probe's counts, or ffmpeg's duplicated and dropped
// frames (it fills a late grab with a copy of the previous picture, so its file always has every frame).
QString lastLine(const QString& path, const QString& pattern)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    QString last;
    while (it.hasNext()) last = it.next().captured(0);
    return last;
}

void print(const char* name, const Measured& m, const QString& file, const QString& note)
{
    const bool made = m.exitCode == 0;
    std::printf("%-34s file frames %4d/%d  distinct %4d  cpu %.2f cores  rss %4.0f MB  wall %.1f s  (%s)\n", name, made ? framesIn(file) : 0,
                seconds * fps, made ? distinctFramesIn(file) : 0, m.cpu / (m.wall > 0 ? m.wall : 1), m.maxRssKb / 1024.0, m.wall,
                qPrintable(note));
}

// The cores this process may run on, as taskset lists them.
QString givenCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    QStringList cores;
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &set)) cores.append(QString::number(core));
        }
    }
    return cores.isEmpty() ? QStringLiteral("0-%1").arg(std::thread::hardware_concurrency() - 1) : cores.join(QLatin1Char(','));
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts for the text page; the programs measured are started without this setting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");
    vesk::bench::RecordingStage stage(vesk::bench::RecordingStage::Sound::none);
    if (!stage.start()) return 1;
    const vesk::test::XvfbSession& x = stage.x();
    // Move every top-level window along its own path 60 times a second.
    std::atomic<bool> moving = true;
    std::thread mover([&] { vesk::bench::moveWindows(x.display(), moving, 60); });

    QTemporaryDir out;
    const QString ours = out.filePath(QStringLiteral("vesk.mp4"));
    const QString theirs = out.filePath(QStringLiteral("ffmpeg.mp4"));
    const QString cores = argc > 1 ? QString::fromLocal8Bit(argv[1]) : givenCores();
    const QStringList pin = {QStringLiteral("taskset"), QStringLiteral("-c"), cores};
    const Measured vesk = measure(pin + QStringList{vesk::test::builtProgram(QStringLiteral("vesk-capture-probe")), QStringLiteral("--display"),
                                                    QStringLiteral("--cursor"), QStringLiteral("--losses"), QStringLiteral("--seconds"), QString::number(seconds),
                                                    QStringLiteral("--fps"), QString::number(fps), QStringLiteral("--out"), ours},
                                  x.display(), out.filePath(QStringLiteral("vesk.log")));
    // Ours picks ultrafast for 1920 × 1080 at 60 fps on two cores; ffmpeg's own default is medium.
    const auto grabbing = [&](const QString& file, const QStringList& preset) {
        return measure(pin + QStringList{QStringLiteral("ffmpeg"), QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("x11grab"),
                                         QStringLiteral("-framerate"), QString::number(fps), QStringLiteral("-video_size"),
                                         QStringLiteral("1920x1080"), QStringLiteral("-i"), x.display(), QStringLiteral("-t"),
                                         QString::number(seconds), QStringLiteral("-c:v"), QStringLiteral("libx264")}
                           + preset + QStringList{QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), file},
                       x.display(), file + QStringLiteral(".log"));
    };
    const QString theirsDefault = out.filePath(QStringLiteral("ffmpeg-default.mp4"));
    const Measured ffmpeg = grabbing(theirs, {QStringLiteral("-preset"), QStringLiteral("ultrafast")});
    const Measured ffmpegDefault = grabbing(theirsDefault, {});
    // The same recording while the text of a 4K capture is recognised over and over on the same cores, as it
    // is after each capture: at normal priority, as before, and on idle time only, as now.
    const auto recordingWhileRecognising = [&](bool idle, const QString& file) {
        std::atomic<bool> recognising = true;
        std::atomic<int> recognised = 0;
        std::thread recogniser([&] {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (const QString& core : cores.split(QLatin1Char(','))) CPU_SET(core.toInt(), &set);
            ::sched_setaffinity(0, sizeof(set), &set);
            if (idle) vesk::ThreadScheduling::runWhenIdle();
            vesk::OnDeviceRecognizer recognizer;
            const QImage page = textPage(QSize(3840, 2160));
            while (recognising) {
                recognizer.recognize(page);
                ++recognised;
            }
        });
        const Measured m = measure(pin + QStringList{vesk::test::builtProgram(QStringLiteral("vesk-capture-probe")), QStringLiteral("--display"),
                                                     QStringLiteral("--cursor"), QStringLiteral("--seconds"), QString::number(seconds),
                                                     QStringLiteral("--fps"), QString::number(fps), QStringLiteral("--out"), file},
                                   x.display(), file + QStringLiteral(".log"));
        recognising = false;
        recogniser.join();
        return std::pair{m, recognised.load()};
    };
    const QString besideNormal = out.filePath(QStringLiteral("vesk-recognising.mp4"));
    const QString besideIdle = out.filePath(QStringLiteral("vesk-recognising-idle.mp4"));
    const auto [normal, normalRecognised] = recordingWhileRecognising(false, besideNormal);
    const auto [idle, idleRecognised] = recordingWhileRecognising(true, besideIdle);
    moving = false;
    mover.join();

    std::printf("1920 x 1080 at %d fps for %d s, pinned to cores %s\n", fps, seconds, qPrintable(cores));
    print("vesk-capture-probe (crf 20)", vesk, ours,
          lastLine(out.filePath(QStringLiteral("vesk.log")), QStringLiteral("frames \\d+ dropped \\d+ missed \\d+")));
    print("ffmpeg x11grab libx264 ultrafast", ffmpeg, theirs, lastLine(theirs + QStringLiteral(".log"), QStringLiteral("dup=\\d+ drop=\\d+")));
    print("ffmpeg x11grab libx264 default", ffmpegDefault, theirsDefault,
          lastLine(theirsDefault + QStringLiteral(".log"), QStringLiteral("dup=\\d+ drop=\\d+")));
    print("vesk, 4K recognition normal", normal, besideNormal, QStringLiteral("%1 recognitions finished").arg(normalRecognised));
    print("vesk, 4K recognition idle", idle, besideIdle, QStringLiteral("%1 recognitions finished").arg(idleRecognised));
    // Where ours lost frames: which ticks, and how.
    QFile log(out.filePath(QStringLiteral("vesk.log")));
    if (log.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (line.startsWith("first picture") || line.startsWith("  at ")) std::printf("  %s\n", line.constData());
        }
    }
    return 0;
}
