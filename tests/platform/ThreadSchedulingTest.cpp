// Scheduling preferences of the recording threads: the policy changes, nothing else about the thread does.
#include "platform/ThreadScheduling.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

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

} // namespace
} // namespace vesk
