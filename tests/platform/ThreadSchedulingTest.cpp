// Scheduling preferences of the recording threads: the policy changes, nothing else about the thread does.
#include "platform/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace vesk {
namespace {

int niceOfThisThread()
{
    return ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
}

TEST(ThreadScheduling, BatchWorkKeepsItsNiceAndPassesToTheThreadsItStarts)
{
    std::thread([] {
        ASSERT_EQ(::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 3), 0);
        ThreadScheduling::runAsBatchWork();
        EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
        EXPECT_EQ(niceOfThisThread(), 3);
        std::thread([] {
            EXPECT_EQ(::sched_getscheduler(0), SCHED_BATCH);
            EXPECT_EQ(niceOfThisThread(), 3);
        }).join();
    }).join();
    // Only the thread that asked.
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

// Also a thread started from batch work, as a recording's converter is.
TEST(ThreadScheduling, APromptThreadIsAnOrdinaryOneWithItsNice)
{
    for (const bool fromBatchWork : {false, true}) {
        SCOPED_TRACE(fromBatchWork);
        std::thread([fromBatchWork] {
            ASSERT_EQ(::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 2), 0);
            if (fromBatchWork) ThreadScheduling::runAsBatchWork();
            ThreadScheduling::wakePromptly(std::chrono::microseconds(500));
            EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
            EXPECT_EQ(niceOfThisThread(), 2);
        }).join();
    }
}

TEST(ThreadScheduling, IdleWorkGetsOnlyTimeNothingElseWantsAndOnlyThatThreadDoes)
{
    std::thread([] {
        ThreadScheduling::runWhenIdle();
        EXPECT_EQ(::sched_getscheduler(0), SCHED_IDLE);
    }).join();
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

// A thread that runs when idle, ended in the middle of its work: the process that is about to end no longer has
// it, so its end does not wait for the machine to give that thread time. In a child, which ends right after.
TEST(ThreadScheduling, AnIdleThreadIsEndedInTheMiddleOfItsWork)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        static std::atomic<pid_t> working = 0;
        pthread_t thread;
        const auto work = [](void*) -> void* {
            ThreadScheduling::runWhenIdle();
            working = pid_t(::syscall(SYS_gettid));
            // Busy for good; an atomic read is work the compiler keeps.
            for (;;) working.load(std::memory_order_relaxed);
        };
        if (::pthread_create(&thread, nullptr, work, nullptr) != 0) ::_exit(2);
        while (working == 0) ::usleep(1000);
        ThreadScheduling::endIdleThreads(std::chrono::seconds(60));
        const bool gone = ::syscall(SYS_tgkill, ::getpid(), working.load(), 0) != 0 && errno == ESRCH;
        ::_exit(gone ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the idle thread was still there";
}

} // namespace
} // namespace vesk
