#pragma once

// What the benchmarks measure with: CPU time of this process or of its finished children, wall and CPU time
// of one piece of work, and the ffmpeg command line they compare against.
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

#include <sys/resource.h>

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

// Runs the event loop until `done`, with a timer due every 5 ms; returns the longest gap between its ticks in
// milliseconds: the longest time the main thread did not answer.
inline double longestStall(const std::function<bool()>& done)
{
    QElapsedTimer since;
    double longest = 0;
    QTimer ticks;
    ticks.setInterval(5);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
        since.restart();
    });
    since.start();
    ticks.start();
    while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    longest = std::max(longest, double(since.nsecsElapsed()) / 1e6);
    return longest;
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
