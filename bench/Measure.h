#pragma once

// What the benchmarks measure with: CPU time of this process or of its finished children, wall and CPU time
// of one piece of work, and the ffmpeg command line they compare against.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vesk::bench {

// User and system CPU time so far, in milliseconds: RUSAGE_SELF or RUSAGE_CHILDREN.
inline double cpuMs(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Cost {
    double wall = 0;
    double cpu = 0;
};

// Wall time of the work, and the CPU time it cost `who`, in milliseconds.
inline Cost measure(int who, const std::function<void()>& work)
{
    QElapsedTimer timer;
    const double cpu = cpuMs(who);
    timer.start();
    work();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs(who) - cpu};
}

// The scheduler's account of a thread so far, in milliseconds: time on a CPU and time it was ready to run but
// waited for one; the calling thread's, or the main thread of process `pid`. Nothing where the kernel keeps no
// such account.
struct ThreadTimes {
    double running = 0;
    double queued = 0;
};

// The same account, read again and again through one open file: the stall watch reads it every 5 ms, and
// opening the file each time cost the main thread more than some of the work it watches.
class ThreadClock {
public:
    explicit ThreadClock(qint64 pid = 0)
        : fd_(::open(pid ? ("/proc/" + QByteArray::number(pid) + "/schedstat").constData() : "/proc/thread-self/schedstat",
                     O_RDONLY | O_CLOEXEC))
    {
    }
    ~ThreadClock()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    ThreadClock(const ThreadClock&) = delete;
    ThreadClock& operator=(const ThreadClock&) = delete;

    std::optional<ThreadTimes> read() const
    {
        char text[128];
        const ssize_t size = fd_ >= 0 ? ::pread(fd_, text, sizeof text - 1, 0) : -1;
        if (size <= 0) return std::nullopt;
        text[size] = 0;
        unsigned long long running = 0, queued = 0;
        if (std::sscanf(text, "%llu %llu", &running, &queued) != 2) return std::nullopt;
        return ThreadTimes{double(running) / 1e6, double(queued) / 1e6};
    }

private:
    int fd_;
};

inline std::optional<ThreadTimes> threadTimes(qint64 pid = 0)
{
    return ThreadClock(pid).read();
}

// The longest time the main thread did not answer, in milliseconds, and how it spent it: on a CPU (its own
// work), ready but waiting for a CPU (the machine's load), and the rest blocked (on the X server, a lock, the
// disk); and, when asked, what a server it talks to did meanwhile. Each split is absent where the kernel keeps
// no account.
struct Stall {
    double ms = 0;
    std::optional<ThreadTimes> split;
    std::optional<ThreadTimes> server;
};

// Runs the event loop until `done`, with a timer due every 5 ms, and returns the longest gap between its
// ticks, with the account of process `server`'s main thread over it when one is given. The loop sleeps between
// events: a loop that polls would take the CPU the measured work needs.
inline Stall mainThreadStall(const std::function<bool()>& done, qint64 server = 0)
{
    const auto since = [](const std::optional<ThreadTimes>& from, const std::optional<ThreadTimes>& to) {
        return from && to ? std::optional(ThreadTimes{to->running - from->running, to->queued - from->queued}) : std::nullopt;
    };
    QElapsedTimer clock;
    Stall longest;
    const ThreadClock mine;
    const std::optional<ThreadClock> serverClock = server ? std::make_optional<ThreadClock>(server) : std::nullopt;
    const auto serverTimes = [&] { return serverClock ? serverClock->read() : std::nullopt; };
    std::optional<ThreadTimes> mark = mine.read();
    std::optional<ThreadTimes> serverMark = serverTimes();
    const auto tick = [&] {
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const std::optional<ThreadTimes> now = mine.read();
        const std::optional<ThreadTimes> serverNow = serverTimes();
        if (ms > longest.ms) longest = {ms, since(mark, now), since(serverMark, serverNow)};
        mark = now;
        serverMark = serverNow;
        clock.restart();
    };
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, tick);
    clock.start();
    ticks.start();
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    tick();
    return longest;
}

inline double longestStall(const std::function<bool()>& done)
{
    return mainThreadStall(done).ms;
}

// Said by benchmarks that reset the kernel's peak-memory counter between phases, so their peaks are not
// read as the whole run's.
inline void notePeakReset()
{
    std::printf("Peak memory is per phase: the kernel's peak counter (VmHWM) is reset through /proc/self/clear_refs before each.\n");
}

// Runs ffmpeg quietly, overwriting its output; false (with its errors printed) when it fails.
inline bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0) std::fprintf(stderr, "ffmpeg failed: %s\n", process.readAllStandardError().constData());
    return process.exitCode() == 0;
}

} // namespace vesk::bench
