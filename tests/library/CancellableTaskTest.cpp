/*
 * Checks when coroutines waiting for a CancellableTask to end get going again. awaitEnd runs as
 * soon as it is called, suspends in ended() if the task is still open, and adds to a shared
 * counter once past it. The counter and the returned QCoro tasks must outlive the wait.
 */
#include "library/CancellableTask.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

// Takes a raw pointer, so a waiter does not keep the task alive.
QCoro::Task<> awaitEnd(CancellableTask* task, int& resumed)
{
    co_await task->ended();
    ++resumed;
}

// Owners drop a task as soon as they have finished it; its waiters must still resume.
TEST(CancellableTask, WaitersResumeAfterFinishEvenWhenTheTaskIsDroppedAtOnce)
{
    auto task = std::make_shared<CancellableTask>();
    int resumed = 0;
    QCoro::Task<> first = awaitEnd(task.get(), resumed);
    QCoro::Task<> second = awaitEnd(task.get(), resumed);
    task->finish();
    EXPECT_EQ(resumed, 0) << "waiters resume on a later turn, not inside finish()";
    task.reset();
    EXPECT_TRUE(test::eventually([&] { return resumed == 2; }));
}

TEST(CancellableTask, EndedReturnsAtOnceWhenFinishedAndResumesWhenDestroyedUnfinished)
{
    int resumed = 0;
    CancellableTask finished;
    finished.finish();
    QCoro::Task<> atOnce = awaitEnd(&finished, resumed);
    // Checked with no turn of the event loop in between.
    EXPECT_EQ(resumed, 1);

    auto abandoned = std::make_unique<CancellableTask>();
    QCoro::Task<> waiter = awaitEnd(abandoned.get(), resumed);
    abandoned.reset();
    EXPECT_TRUE(test::eventually([&] { return resumed == 2; }));
}

} // namespace
} // namespace vesk
