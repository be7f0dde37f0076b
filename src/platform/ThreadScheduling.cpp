#include "platform/ThreadScheduling.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesk {

namespace {

// The kernel's struct sched_attr as first published; glibc only wraps sched_setattr from 2.41 on, and the
// kernel's header clashes with glibc's.
struct Attributes {
    std::uint32_t size;
    std::uint32_t policy;
    std::uint64_t flags;
    std::int32_t nice;
    std::uint32_t priority;
    std::uint64_t runtime;
    std::uint64_t deadline;
    std::uint64_t period;
};

// Failures leave the thread as it was: this is a preference.
void setAttributes(Attributes& attributes)
{
    attributes.size = sizeof(attributes);
    ::syscall(SYS_sched_setattr, 0, &attributes, 0);
}

Attributes current()
{
    Attributes attributes{};
    if (::syscall(SYS_sched_getattr, 0, &attributes, sizeof(attributes), 0) != 0) attributes = Attributes{};
    return attributes;
}

// The threads that run when idle, by their kernel ids, each listed until it ends.
struct IdleThreads {
    std::mutex lock;
    std::vector<pid_t> ids;
};

// Never destroyed: a pool thread that nothing joins may end, and unlist itself, after the exit handlers ran.
IdleThreads& idleThreads()
{
    static auto* threads = new IdleThreads;
    return *threads;
}

struct IdleThread {
    pid_t id = 0;

    ~IdleThread()
    {
        if (id == 0) return;
        IdleThreads& threads = idleThreads();
        std::lock_guard guard(threads.lock);
        std::erase(threads.ids, id);
    }
};

thread_local IdleThread idleThread;

} // namespace

void ThreadScheduling::runAsBatchWork()
{
    Attributes attributes = current();
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.policy = SCHED_BATCH;
    setAttributes(attributes);
}

void ThreadScheduling::runWhenIdle()
{
    Attributes attributes = current();
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.policy = SCHED_IDLE;
    setAttributes(attributes);
    if (current().policy != SCHED_IDLE || idleThread.id != 0) return;
    idleThread.id = pid_t(::syscall(SYS_gettid));
    IdleThreads& threads = idleThreads();
    std::lock_guard guard(threads.lock);
    threads.ids.push_back(idleThread.id);
}

void ThreadScheduling::endIdleThreads(std::chrono::milliseconds wait)
{
    std::vector<pid_t> threads;
    {
        IdleThreads& idle = idleThreads();
        std::lock_guard guard(idle.lock);
        threads = idle.ids;
    }
    if (threads.empty()) return;
    // The thread leaves at once, without unwinding the work it is in.
    struct sigaction action = {};
    action.sa_handler = [](int) { ::syscall(SYS_exit, 0); };
    sigemptyset(&action.sa_mask);
    const int signal = SIGRTMIN + 4;
    ::sigaction(signal, &action, nullptr);
    const pid_t process = ::getpid();
    for (const pid_t thread : threads) ::syscall(SYS_tgkill, process, thread, signal);
    const auto gone = [process](pid_t thread) { return ::syscall(SYS_tgkill, process, thread, 0) != 0 && errno == ESRCH; };
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!std::all_of(threads.begin(), threads.end(), gone) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ThreadScheduling::endProcess(int exitCode, std::chrono::milliseconds wait)
{
    std::fflush(nullptr);
    endIdleThreads(wait);
    ::_exit(exitCode);
}

void ThreadScheduling::wakePromptly(std::chrono::microseconds slice)
{
    Attributes attributes = current();
    if (attributes.policy != SCHED_OTHER && attributes.policy != SCHED_BATCH) return;
    attributes.policy = SCHED_OTHER;
    attributes.runtime = std::uint64_t(std::chrono::nanoseconds(slice).count());
    setAttributes(attributes);
}

} // namespace vesk
