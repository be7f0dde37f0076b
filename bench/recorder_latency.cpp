// How soon the recorder answers its presses, Vesk run as a user runs it: on a private Xvfb (1280 × 720 unless told) with
// openbox and a PulseAudio daemon playing a tone, system audio and microphone on, display recordings started, paused, resumed
// and stopped with the global shortcuts. A patch of the root window shows a clock (its colour counts 10 ms steps; only
// the patch is painted, so that a 4K screen on busy cores keeps up with it), so each recorded frame tells when the
// screen it shows was painted. Per take: when the "Vesk · Recording" controls were
// mapped, when the first frame and the first frame after Resume were painted, all after their press, and the
// longest frozen picture of the first second. Each Vesk program named on the command line (default: this
// build's) records the same takes in the same run, take by take in turn.
// Beside them, after each round of takes, ffmpeg's x11grab started on the same display and cores: from its start to
// its first frame, printed under Vesk's press to first frame.
//   bench_recorder_latency [--cores 0,1] [--load] [--takes 3] [--size 1920x1080] [--frames] [--fast] [--kill] [--camera]
//                          [vesk programs...]
// --size is the display's (default 1280x720); --cores pins everything the benchmark runs to those cores: the X
// server, the window manager, the sound server, the clock's painter, xdotool, Vesk and ffmpeg, as a busy machine
// shares its cores; --load runs stress-ng --cpu 4 on them beside it; --frames prints each take's
// frames (time in the file = clock count) beside the counts at its presses. --fast presses Pause and Resume
// 0.1-0.5 s apart instead, and tells per take how many recorded stretches have a frame in the file, when each
// Resume's first frame came, and how many frames show moments well inside a pause (0.1 s after its press and
// 0.05 s before the next, for xdotool's start and the clock's painter, which a busy machine holds back). --camera records with
// Vesk's synthetic camera. --kill starts Vesk afresh for each take (which then recovers the take killed before),
// presses Record as soon as its window shows and kills it (SIGKILL) 1-3 s after the press, at least 0.5 s after the
// part's first fragment is on the disk; then ffmpeg (x11grab, libx264 ultrafast, fragments of 0.1 s) is killed as
// long after its start, at least 0.5 s after its first fragment. Per kill: how old the newest picture in the file
// was at the kill (by the clock it shows), the frames kept, and the longest gap between two of them.
#include "app/ShortcutManager.h"
#include "platform/screen/XcbConnection.h"
#include "support/BuiltProgram.h"
#include "support/PulseAudioSession.h"
#include "support/ScreenClock.h"
#include "support/XvfbSession.h"
#include "ui/CaptureAction.h"
#include "ui/CaptureShortcut.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <xcb/xcb.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int step = vesk::test::ScreenClock::step; // milliseconds a clock count lasts
const char* const controlsTitle = "Vesk · Recording";

// Notes when a top-level window titled `title` is mapped.
void watchMaps(const QString& display, const std::atomic<bool>& running, std::atomic<qint64>& mapped)
{
    vesk::XcbConnection x(display);
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.get(), x.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x.get());
    const QByteArray name("_NET_WM_NAME");
    vesk::XcbReply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(x.get(), xcb_intern_atom(x.get(), 0, uint16_t(name.size()), name.constData()), nullptr));
    while (running) {
        xcb_generic_event_t* event = xcb_poll_for_event(x.get());
        if (!event) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const auto at = Clock::now();
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && atom) {
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            const auto titled = [&](xcb_window_t candidate) {
                vesk::XcbReply<xcb_get_property_reply_t> title(xcb_get_property_reply(
                    x.get(), xcb_get_property(x.get(), 0, candidate, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
                return title && QByteArray(static_cast<const char*>(xcb_get_property_value(title.get())),
                                           xcb_get_property_value_length(title.get()))
                                    == QByteArray(controlsTitle);
            };
            // A window manager maps its frame, with the titled window inside it.
            bool found = titled(window);
            vesk::XcbReply<xcb_query_tree_reply_t> tree(found ? nullptr : xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                for (int i = 0; !found && i < xcb_query_tree_children_length(tree.get()); ++i) found = titled(children[i]);
            }
            if (found) {
                qint64 none = 0;
                mapped.compare_exchange_strong(none, at.time_since_epoch().count());
            }
        }
        std::free(event);
    }
}

QByteArray output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return process.readAllStandardOutput();
}

struct Take {
    double controls = -1; // seconds from the press
    double firstFrame = -1;
    double resume = -1;
    double frozen = -1; // the longest run of one picture in the first second
};

// A take of fast presses: its stretches from a start or Resume to the next Pause or Stop.
struct FastTake {
    int stretches = 0;
    int inFile = 0; // stretches with a frame of their own
    std::vector<double> resumes; // seconds from each Resume press to its first frame; -1 for none
    int paused = 0; // frames showing a moment more than 0.1 s into a pause and 0.05 s before its end
};

// A take killed: how old its newest picture on the disk was at the kill, how many it had, the longest gap between
// two, and when that began (all by the clock in the pictures), in seconds; a loss of -1 when it had none.
struct Kill {
    double delay = 0; // after the press or start
    double lost = -1;
    int frames = 0;
    double gap = 0;
    double gapAt = 0; // after the press or start
};

// Seconds after the press or start at which the takes are killed, in turn.
constexpr double killDelays[] = {1.0, 2.0, 3.0, 1.5, 2.5, 1.25, 2.75, 1.75};

// The pauses between fast presses, and the stretches recorded between them, in seconds.
constexpr double fastGaps[] = {0.3, 0.2, 0.4, 0.1, 0.5, 0.25, 0.15, 0.35, 0.2, 0.45, 0.1, 0.3};

class Bench {
public:
    Bench(vesk::test::XvfbSession& x, vesk::test::PulseAudioSession& sound, bool frames)
        : x_(x)
        , sound_(sound)
        , frames_(frames)
    {
    }

    bool startVesk(const QString& program, bool camera)
    {
        QProcessEnvironment environment = sound_.environment(x_.environment());
        if (camera) environment.insert(QStringLiteral("VESK_SYNTHETIC_CAMERA"), QStringLiteral("1"));
        vesk_.setProcessEnvironment(environment);
        vesk_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        vesk_.start(program, {});
        return vesk_.waitForStarted(10000) && x_.waitForWindow(QStringLiteral("^Vesk$"), std::chrono::milliseconds(60000));
    }

    void stopVesk()
    {
        vesk_.terminate();
        if (!vesk_.waitForFinished(30000)) vesk_.kill();
        vesk_.waitForFinished();
    }

    std::optional<Take> take(int number)
    {
        Take take;
        std::atomic<bool> running = true;
        std::atomic<qint64> mapped = 0;
        const vesk::test::ScreenClock clock(x_.display());
        std::thread watcher(watchMaps, x_.display(), std::cref(running), std::ref(mapped));
        const auto countAt = [&clock](Clock::time_point at) { return clock.countAt(at); };
        QThread::msleep(300);
        const auto record = press("ctrl+shift+super+r");
        QThread::msleep(3000);
        const auto paused = press("ctrl+shift+super+p");
        waitUntil([&] { return workFiles(QStringLiteral("part-*.mp4")).size() == 1 && workFiles(QStringLiteral(".vesk-write-*-part-*")).isEmpty(); }, 60000);
        QThread::msleep(1000);
        const auto resumed = press("ctrl+shift+super+p");
        QThread::msleep(2000);
        press("ctrl+shift+super+r");
        const bool saved = waitUntil([&] { return x_.library().size() >= number && workFolders().isEmpty(); }, 180000);
        running = false;
        watcher.join();
        if (!saved) return std::nullopt;
        if (mapped) take.controls = std::chrono::duration<double>(Clock::time_point(Clock::duration(mapped.load())) - record).count();

        QStringList times;
        const std::vector<int> counts = framesOfNewTake(times);
        if (counts.empty() || times.size() < qsizetype(counts.size())) return take;
        take.firstFrame = (counts.front() - countAt(record)) * step / 1000.0;
        const int middle = (countAt(paused) + countAt(resumed)) / 2;
        for (int count : counts) {
            if (count > middle) {
                take.resume = (count - countAt(resumed)) * step / 1000.0;
                break;
            }
        }
        double longest = 0;
        for (size_t i = 1, from = 0; i < counts.size() && times[qsizetype(from)].toDouble() < 1.0; ++i) {
            if (counts[i] == counts[from]) continue;
            longest = std::max(longest, times[qsizetype(i)].toDouble() - times[qsizetype(from)].toDouble());
            from = i;
        }
        take.frozen = longest;
        if (frames_) {
            std::fprintf(stderr, "record %d paused %d resumed %d frames %zu:", countAt(record), countAt(paused), countAt(resumed), counts.size());
            for (size_t i = 0; i < counts.size(); ++i) std::fprintf(stderr, " %s=%d", qPrintable(times[qsizetype(i)]), counts[i]);
            std::fprintf(stderr, "\n");
        }
        return take;
    }

    // Records, pauses 2 s in, then presses Pause and Resume by turns with the gaps of `fastGaps`, and stops 0.3 s
    // after the last Resume.
    std::optional<FastTake> fastTake(int number)
    {
        const vesk::test::ScreenClock clock(x_.display());
        const auto countAt = [&clock](Clock::time_point at) { return clock.countAt(at); };
        QThread::msleep(300);
        // Every press in order: the take's start, then Pause, Resume, ..., and Stop.
        std::vector<int> presses{countAt(press("ctrl+shift+super+r"))};
        QThread::msleep(2000);
        for (const double gap : fastGaps) {
            presses.push_back(countAt(press("ctrl+shift+super+p")));
            QThread::msleep(int(gap * 1000));
        }
        QThread::msleep(300);
        presses.push_back(countAt(press("ctrl+shift+super+r")));
        const bool saved = waitUntil([&] { return x_.library().size() >= number && workFolders().isEmpty(); }, 180000);
        if (!saved) return std::nullopt;

        QStringList times;
        const std::vector<int> counts = framesOfNewTake(times);
        FastTake take;
        // Presses 0, 2, 4, ... begin a stretch; 1, 3, 5, ... end it.
        for (size_t i = 0; i + 1 < presses.size(); i += 2) {
            const int begin = presses[i];
            const int end = presses[i + 1];
            ++take.stretches;
            const auto first = std::find_if(counts.begin(), counts.end(), [begin](int count) { return count >= begin; });
            const bool inFile = first != counts.end() && *first <= end;
            take.inFile += inFile;
            if (i > 0) take.resumes.push_back(first != counts.end() ? (*first - begin) * step / 1000.0 : -1);
            if (i + 2 < presses.size()) {
                const int resumed = presses[i + 2];
                take.paused += int(std::count_if(counts.begin(), counts.end(),
                                                 [end, resumed](int count) { return count > end + 100 / step && count < resumed - 50 / step; }));
            }
        }
        if (frames_) {
            std::fprintf(stderr, "presses:");
            for (int count : presses) std::fprintf(stderr, " %d", count);
            std::fprintf(stderr, "\nframes:");
            for (int count : counts) std::fprintf(stderr, " %d", count);
            std::fprintf(stderr, "\n");
        }
        return take;
    }

    // Seconds from ffmpeg's start, recording the display with x11grab into an H.264 file, to the moment its first
    // frame shows; none when it recorded nothing.
    std::optional<double> ffmpegFirstFrame(const QString& size)
    {
        const vesk::test::ScreenClock clock(x_.display());
        QThread::msleep(300);
        const QString file = QDir(x_.environment().value(QStringLiteral("TMPDIR"))).filePath(QStringLiteral("x11grab.mp4"));
        QStringList command{QStringLiteral("ffmpeg"), QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                            QStringLiteral("-f"), QStringLiteral("x11grab"), QStringLiteral("-framerate"), QStringLiteral("30"),
                            QStringLiteral("-video_size"), size, QStringLiteral("-i"), x_.display(), QStringLiteral("-t"),
                            QStringLiteral("1.5"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                            QStringLiteral("ultrafast"), file};
        QProcess ffmpeg;
        ffmpeg.setProcessEnvironment(x_.environment());
        const Clock::time_point started = Clock::now();
        ffmpeg.start(command.first(), command.mid(1));
        if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) return std::nullopt;
        const std::vector<int> counts = vesk::test::ScreenClock::countsIn(file);
        QFile::remove(file);
        if (counts.empty()) return std::nullopt;
        return (counts.front() - clock.countAt(started)) * step / 1000.0;
    }

    // Starts Vesk, presses Record as soon as its window shows and kills it `delay` after the press (at least 0.5 s
    // after its first fragment is on the disk); what its part file held at the kill is measured. Vesk's next
    // start recovers that take while its next take records.
    std::optional<Kill> killedTake(const QString& program, bool camera, double delay, int number)
    {
        if (!startVesk(program, camera)) return std::nullopt;
        const QStringList earlier = workFolders();
        const vesk::test::ScreenClock clock(x_.display());
        const Clock::time_point pressed = press("ctrl+shift+super+r");
        QString part;
        waitUntil([&] {
            for (const QString& file : workFiles(QStringLiteral(".vesk-write-*-part-*"))) {
                if (earlier.contains(QFileInfo(file).dir().dirName())) continue;
                QFile candidate(file);
                if (candidate.open(QIODevice::ReadOnly) && candidate.readAll().contains("moof")) part = file;
            }
            return !part.isEmpty();
        }, 60000);
        const auto onDisk = Clock::now();
        const auto at = std::max(pressed + std::chrono::milliseconds(int(delay * 1000)), onDisk + std::chrono::milliseconds(500));
        std::this_thread::sleep_until(at);
        const Clock::time_point killed = Clock::now();
        vesk_.kill();
        vesk_.waitForFinished(30000);
        const QString copy = QDir(x_.environment().value(QStringLiteral("TMPDIR"))).filePath(QStringLiteral("killed-%1.mp4").arg(number));
        QFile::remove(copy);
        if (!part.isEmpty()) QFile::copy(part, copy);
        Kill kill = measure(copy, clock, pressed, killed);
        kill.delay = std::chrono::duration<double>(killed - pressed).count();
        QFile::remove(copy);
        return kill;
    }

    // The same with ffmpeg recording the display into fragments of a tenth of a second, killed `delay` after its start
    // (at least 0.5 s after its first fragment is on the disk).
    Kill killedFfmpeg(const QString& size, double delay)
    {
        const vesk::test::ScreenClock clock(x_.display());
        QThread::msleep(300);
        const QString file = QDir(x_.environment().value(QStringLiteral("TMPDIR"))).filePath(QStringLiteral("x11grab-killed.mp4"));
        QFile::remove(file);
        QProcess ffmpeg;
        ffmpeg.setProcessEnvironment(x_.environment());
        const Clock::time_point started = Clock::now();
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-y"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                                QStringLiteral("x11grab"), QStringLiteral("-framerate"), QStringLiteral("30"), QStringLiteral("-video_size"),
                                                size, QStringLiteral("-i"), x_.display(), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-movflags"),
                                                QStringLiteral("+frag_keyframe+empty_moov+default_base_moof"), QStringLiteral("-frag_duration"),
                                                QStringLiteral("100000"), file});
        ffmpeg.waitForStarted();
        waitUntil([&] {
            QFile written(file);
            return ffmpeg.state() == QProcess::NotRunning || (written.open(QIODevice::ReadOnly) && written.readAll().contains("moof"));
        }, 60000);
        const auto onDisk = Clock::now();
        std::this_thread::sleep_until(std::max(started + std::chrono::milliseconds(int(delay * 1000)), onDisk + std::chrono::milliseconds(500)));
        const Clock::time_point killed = Clock::now();
        ffmpeg.kill();
        ffmpeg.waitForFinished(30000);
        Kill kill = measure(file, clock, started, killed);
        kill.delay = std::chrono::duration<double>(killed - started).count();
        QFile::remove(file);
        return kill;
    }

private:
    // The clock counts the frames of the take last added to the library show, and their times in the file.
    std::vector<int> framesOfNewTake(QStringList& times)
    {
        std::optional<vesk::CaptureItem> item;
        int videos = 0;
        for (const vesk::CaptureItem& added : x_.library()) {
            if (seen_.contains(added.id)) continue;
            item = added;
            ++videos;
            seen_.insert(added.id);
        }
        if (!item) return {};
        // A take that could not be joined is kept as its parts: the last of them is looked at.
        if (videos > 1) std::fprintf(stderr, "the take was added as %d videos\n", videos);
        const QString path = QDir(x_.libraryFolder()).filePath(item->filename);
        times = QString::fromUtf8(output(QStringLiteral("ffprobe"),
            {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
             QStringLiteral("-show_entries"), QStringLiteral("frame=pts_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path}))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return vesk::test::ScreenClock::countsIn(path);
    }

    static Kill measure(const QString& file, const vesk::test::ScreenClock& clock, Clock::time_point from, Clock::time_point killed)
    {
        Kill kill;
        const std::vector<int> counts = QFile::exists(file) ? vesk::test::ScreenClock::countsIn(file) : std::vector<int>{};
        kill.frames = int(counts.size());
        if (counts.empty()) return kill;
        kill.lost = (clock.countAt(killed) - counts.back()) * step / 1000.0;
        for (size_t i = 1; i < counts.size(); ++i) {
            const double gap = (counts[i] - counts[i - 1]) * step / 1000.0;
            if (gap <= kill.gap) continue;
            kill.gap = gap;
            kill.gapAt = (counts[i - 1] - clock.countAt(from)) * step / 1000.0;
        }
        return kill;
    }

    // The time xdotool was started to press the keys: each figure includes xdotool's own start.
    Clock::time_point press(const char* keys)
    {
        const Clock::time_point at = Clock::now();
        x_.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(keys)});
        return at;
    }

    static bool waitUntil(const std::function<bool()>& condition, int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > milliseconds) return false;
            QThread::msleep(20);
        }
        return true;
    }

    // Vesk's work folders, in the user's cache.
    QString workPlace() const { return QDir(x_.environment().value(QStringLiteral("XDG_CACHE_HOME"))).filePath(QStringLiteral("Vesk")); }

    QStringList workFolders() const
    {
        return QDir(workPlace()).entryList({QStringLiteral("Vesk-recording-*")}, QDir::Dirs);
    }

    QStringList workFiles(const QString& pattern) const
    {
        QStringList files;
        const QDir place(workPlace());
        for (const QString& folder : workFolders()) {
            const QDir work(place.filePath(folder));
            for (const QString& file : work.entryList({pattern}, QDir::Files | QDir::Hidden)) files.append(work.filePath(file));
        }
        return files;
    }

    vesk::test::XvfbSession& x_;
    vesk::test::PulseAudioSession& sound_;
    bool frames_;
    QProcess vesk_;
    QSet<QUuid> seen_;
};

bool writeSettings(const vesk::test::XvfbSession& x, bool camera)
{
    using namespace vesk;
    ShortcutManager::Map shortcuts = ShortcutManager::defaults();
    constexpr std::uint32_t mask = CaptureShortcut::control | CaptureShortcut::shift | CaptureShortcut::command;
    shortcuts[CaptureAction::pauseRecording] = CaptureShortcut{35, mask, QStringLiteral("P")};
    const QJsonObject settings{
        {QStringLiteral("captureShortcuts"),
         QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(ShortcutManager::encode(shortcuts).toBase64())}}},
        {QStringLiteral("allInOneShortcutIntroduced"), true},
        {QStringLiteral("systemAudio"), true},
        {QStringLiteral("microphone"), true},
        {QStringLiteral("cameraEnabled"), camera},
    };
    const QString folder = x.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/Vesk");
    QFile file(folder + QStringLiteral("/defaults.json"));
    return QDir().mkpath(folder) && file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(settings).toJson()) > 0;
}

// Runs this process, the threads and the programs it starts from now on, on the cores of a taskset list ("0,1",
// "2-3").
bool pinTo(const QString& cores)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const QString& range : cores.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList ends = range.split(QLatin1Char('-'));
        bool firstOk = false;
        bool lastOk = false;
        const int first = ends.first().toInt(&firstOk);
        const int last = ends.last().toInt(&lastOk);
        if (!firstOk || !lastOk || ends.size() > 2 || first < 0 || last < first || last >= CPU_SETSIZE) return false;
        for (int core = first; core <= last; ++core) CPU_SET(core, &set);
    }
    return ::sched_setaffinity(0, sizeof(set), &set) == 0;
}

void print(const char* name, const std::vector<Take>& takes, double Take::*field)
{
    std::printf("  %-22s", name);
    for (const Take& take : takes) std::printf(" %6.2f", take.*field);
    std::printf("  s\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString cores;
    bool load = false;
    bool frames = false;
    int takes = 3;
    bool fast = false;
    bool camera = false;
    bool kills = false;
    QString size = QStringLiteral("1280x720");
    QStringList programs;
    const QStringList arguments = app.arguments().mid(1);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--cores") && i + 1 < arguments.size()) cores = arguments[++i];
        else if (arguments[i] == QLatin1String("--load")) load = true;
        else if (arguments[i] == QLatin1String("--frames")) frames = true;
        else if (arguments[i] == QLatin1String("--fast")) fast = true;
        else if (arguments[i] == QLatin1String("--camera")) camera = true;
        else if (arguments[i] == QLatin1String("--kill")) kills = true;
        else if (arguments[i] == QLatin1String("--takes") && i + 1 < arguments.size()) takes = arguments[++i].toInt();
        else if (arguments[i] == QLatin1String("--size") && i + 1 < arguments.size()) size = arguments[++i];
        else programs.append(arguments[i]);
    }
    if (programs.isEmpty()) programs.append(vesk::test::builtProgram(QStringLiteral("vesk")));

    // Everything started from here on runs on those cores too.
    if (!cores.isEmpty() && !pinTo(cores)) {
        std::fprintf(stderr, "cannot run on cores %s\n", qPrintable(cores));
        return 1;
    }
    QProcess stress;
    if (load) {
        stress.start(QStringLiteral("taskset"), {QStringLiteral("-c"), cores.isEmpty() ? QStringLiteral("0,1") : cores,
                                                 QStringLiteral("stress-ng"), QStringLiteral("--cpu"), QStringLiteral("4"), QStringLiteral("--quiet")});
        stress.waitForStarted();
    }
    std::printf("press to screen, %s at 30 fps, system audio and microphone%s%s, Vesk on cores %s%s\n", qPrintable(size),
                camera ? ", camera" : "", fast ? ", Pause and Resume 0.1-0.5 s apart" : "",
                cores.isEmpty() ? "all" : qPrintable(cores), load ? " beside stress-ng --cpu 4" : "");
    // Each program on its own display and sound server, the takes of one after those of the other in turn, so
    // that a machine whose load comes and goes weighs on both alike.
    struct Run {
        std::unique_ptr<vesk::test::XvfbSession> x;
        std::unique_ptr<vesk::test::PulseAudioSession> sound;
        std::unique_ptr<Bench> bench;
        std::vector<Take> results;
        std::vector<FastTake> fastResults;
    };
    // ffmpeg's start to its first frame after each round; -1 where it recorded nothing.
    std::vector<double> ffmpegFirst;
    std::vector<Run> runs;
    for (const QString& program : programs) {
        Run run;
        run.x = std::make_unique<vesk::test::XvfbSession>(size + QStringLiteral("x24"));
        run.sound = std::make_unique<vesk::test::PulseAudioSession>();
        if (!run.x->isRunning() || !run.x->startWindowManager() || !run.sound->isRunning() || !writeSettings(*run.x, camera)) {
            std::fprintf(stderr, "Xvfb, openbox, PulseAudio or the settings did not start\n");
            return 1;
        }
        run.sound->playTone();
        run.bench = std::make_unique<Bench>(*run.x, *run.sound, frames);
        if (kills) {
            runs.push_back(std::move(run));
            continue;
        }
        if (!run.bench->startVesk(program, camera)) {
            std::fprintf(stderr, "%s did not start\n", qPrintable(program));
            return 1;
        }
        runs.push_back(std::move(run));
    }
    if (kills) {
        // Each program's kills, then ffmpeg's, by turns.
        std::vector<std::vector<Kill>> killed(runs.size() + 1);
        for (int number = 1; number <= takes; ++number) {
            const double delay = killDelays[size_t(number - 1) % std::size(killDelays)];
            for (size_t i = 0; i < runs.size(); ++i) {
                const auto kill = runs[i].bench->killedTake(programs[qsizetype(i)], camera, delay, number);
                if (kill) killed[i].push_back(*kill);
                else std::fprintf(stderr, "%s did not start\n", qPrintable(programs[qsizetype(i)]));
            }
            killed.back().push_back(runs.front().bench->killedFfmpeg(size, delay));
        }
        std::printf("killed after the press (Vesk) or start (ffmpeg): age of the newest picture on the disk, frames, longest gap (at)\n");
        for (size_t i = 0; i < killed.size(); ++i) {
            std::printf("%s\n", i < runs.size() ? qPrintable(programs[qsizetype(i)]) : "ffmpeg -f x11grab, libx264 ultrafast, fragments of 0.1 s");
            for (const Kill& kill : killed[i]) {
                std::printf("  at %.2f s: lost %5.2f s, %3d frames, longest gap %.2f s (at %.2f s)\n", kill.delay, kill.lost, kill.frames,
                            kill.gap, kill.gapAt);
            }
        }
        if (load) {
            stress.terminate();
            stress.waitForFinished();
        }
        return 0;
    }
    for (int number = 1; number <= takes; ++number) {
        for (size_t i = 0; i < runs.size(); ++i) {
            bool saved = false;
            if (fast) {
                const auto take = runs[i].bench->fastTake(number);
                if (take) runs[i].fastResults.push_back(*take);
                saved = take.has_value();
            } else {
                const auto take = runs[i].bench->take(number);
                if (take) runs[i].results.push_back(*take);
                saved = take.has_value();
            }
            if (!saved) std::fprintf(stderr, "%s: take %d was not saved\n", qPrintable(programs[qsizetype(i)]), number);
        }
        if (!fast) ffmpegFirst.push_back(runs.front().bench->ffmpegFirstFrame(size).value_or(-1));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        runs[i].bench->stopVesk();
        std::printf("%s\n", qPrintable(programs[qsizetype(i)]));
        if (fast) {
            for (const FastTake& take : runs[i].fastResults) {
                std::printf("  stretches in the file %d of %d, frames inside pauses %d, first frame of each Resume", take.inFile,
                            take.stretches, take.paused);
                for (double resume : take.resumes) std::printf(" %.2f", resume);
                std::printf(" s\n");
            }
            continue;
        }
        print("controls on screen", runs[i].results, &Take::controls);
        print("first frame", runs[i].results, &Take::firstFrame);
        print("first frame of Resume", runs[i].results, &Take::resume);
        print("longest frozen, 1st s", runs[i].results, &Take::frozen);
    }
    if (!fast && !runs.empty()) {
        std::printf("press (Vesk) or start (ffmpeg -f x11grab, libx264 ultrafast) to first frame, take by take\n");
        for (size_t i = 0; i < runs.size(); ++i) {
            std::printf("  %-22s", qPrintable(programs[qsizetype(i)].right(22)));
            for (const Take& take : runs[i].results) std::printf(" %6.2f", take.firstFrame);
            std::printf("  s\n");
        }
        std::printf("  %-22s", "ffmpeg");
        for (const double first : ffmpegFirst) std::printf(" %6.2f", first);
        std::printf("  s\n");
    }
    if (load) {
        stress.terminate();
        stress.waitForFinished();
    }
    return 0;
}
