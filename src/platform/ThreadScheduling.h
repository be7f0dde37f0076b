#pragma once

#include <chrono>

namespace vesk {

// How the kernel weighs the calling thread against others when a thread wakes. A recording's grabbing
// thread sleeps until each frame's deadline and then needs a few milliseconds at once, and its converting
// thread has room for only a few full-size frames, while its encoding threads have a queue to work through:
// they keep their share of the machine, but give way the moment a grab or a conversion is due.
class ThreadScheduling {
public:
    // For work that is measured in throughput (SCHED_BATCH): the thread never preempts another when it
    // wakes. Threads it starts afterwards inherit this.
    static void runAsBatchWork();
    // For a thread that must run soon after it wakes: an ordinary thread (batch work becomes one again, with
    // its nice) on a short time slice, so that the scheduler lets it in ahead of threads on longer slices
    // (Linux 6.12 on; older kernels ignore the slice).
    static void wakePromptly(std::chrono::microseconds slice);
    // For work that nobody waits for (SCHED_IDLE): the thread only gets time that no other thread of the
    // machine wants. There is no way back for an unprivileged thread, so only threads kept for such work ask.
    static void runWhenIdle();
    // Ends every thread that asked to run when idle, wherever it is, and returns once they have gone or `wait`
    // has passed. For a process about to end at once: its end waits for each of its threads to go, and on a busy
    // machine an idle thread is given the time to go minutes late, the last thread of a process freeing all its
    // memory. Locks such a thread held stay held.
    static void endIdleThreads(std::chrono::milliseconds wait);
    // Ends the process with `exitCode` at once, its output flushed and its idle threads ended first (for at most
    // `wait`), without destroying static objects: for an end that threads still running must not race.
    [[noreturn]] static void endProcess(int exitCode, std::chrono::milliseconds wait);
};

} // namespace vesk
