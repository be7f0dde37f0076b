/*
 * Tests restarting a running recording: the current part is closed, a countdown runs, and a new
 * take starts recording in a new part. Each table row gives scripts for the fake sources, a lambda
 * that drives the session, and the exact log expected, so both the order of states and the final
 * file are checked. The rows share one rule: the old take stays recoverable until the new one has
 * a finished part, and only a cancel drops both. Lambdas call settle() to let pending work run
 * before they step the countdown or act in a given phase.
 */
#include "RecordingSessionFixture.h"

namespace vesk::test {
namespace {

using Step = FakeRecordingSource::Step;
using Script = FakeRecordingSource::Script;
using RecordingRestartTest = RecordingSessionFixture;

// The first "restarting 0" covers closing the running part, before counting begins. The last one
// is the count reaching zero, when the new part opens.
const QStringList restartCountdown = {"restarting 0", "restarting 3", "restarting 2", "restarting 1", "restarting 0"};

void countDownThreeSteps(RecordingSessionFixture& f)
{
    // One step per number: 3 to 2, 2 to 1, 1 to 0. Call settle() after restart() first, so that
    // the countdown already stands at 3.
    for (int step = 0; step < 3; ++step) f.step();
}

TEST_F(RecordingRestartTest, ANewTakeReplacesTheOldOneOnceItHasAFinishedPart)
{
    check({
        {"from recording",
         {},
         [](auto& f) {
             // The lambda ends at stop() without settling, yet the expected log runs on to the
             // save, so check() has to finish the pending work.
             EXPECT_TRUE(f.restart());
             f.settle();
             countDownThreeSteps(f);
             // The take number has already moved to 2 here, although part-1.mp4 is discarded only
             // after stop() has finished part 2.
             EXPECT_EQ(f.session->take(), 2);
             f.session->stop();
         },
         QStringList{"starting", "recording"} + restartCountdown
             + QStringList{"recording", "finishing", "finishing", "discard part-1.mp4", "idle", "saved part-2.mp4"}},
        {"from paused: nothing to close",
         {},
         [](auto& f) {
             f.session->pause();
             f.settle();
             EXPECT_TRUE(f.restart());
             f.settle();
             countDownThreeSteps(f);
             f.session->stop();
         },
         QStringList{"starting", "recording", "pausing", "paused"} + restartCountdown
             + QStringList{"recording", "finishing", "finishing", "discard part-1.mp4", "idle", "saved part-2.mp4"}},
        {"two restarts in a row: each take is discarded once the next has a part",
         {},
         [](auto& f) {
             f.restart();
             f.settle();
             countDownThreeSteps(f);
             // This restart closes part 2, which gives take 2 a finished part. That is why
             // "discard part-1.mp4" is logged before the countdown shows 3, while part 2 itself
             // waits until part 3 is finished.
             EXPECT_TRUE(f.restart());
             f.settle();
             countDownThreeSteps(f);
             EXPECT_EQ(f.session->take(), 3);
             f.session->stop();
         },
         QStringList{"starting", "recording"} + restartCountdown
             + QStringList{"recording", "restarting 0", "discard part-1.mp4", "restarting 3", "restarting 2",
                           "restarting 1", "restarting 0", "recording", "finishing", "finishing", "discard part-2.mp4",
                           "idle", "saved part-3.mp4"}},
    });
}

TEST_F(RecordingRestartTest, AStopDuringARestartSavesTheOldTakeWithoutWarning)
{
    // Stops in the middle of a restart and expects the session to fall back to take 1, with a
    // plain "saved" entry and no "stopped early" text.
    const auto stopAndKeepTake = [](RecordingSessionFixture& f) {
        EXPECT_TRUE(f.session->stop());
        // Lets a source held by Step::hang go on. Without it the row that hangs while closing part
        // 1 could not reach "saved".
        for (const auto& source : f.sources.made) source->release();
        f.settle();
        EXPECT_EQ(f.session->take(), 1);
    };
    check({
        {"while the running part is closed",
         {Script{Step::succeed, Step::hang}},
         [&](auto& f) {
             f.restart();
             f.settle();
             stopAndKeepTake(f);
         },
         {"starting", "recording", "restarting 0", "finishing", "idle", "saved part-1.mp4"}},
        {"during the countdown",
         {},
         [&](auto& f) {
             f.restart();
             f.settle();
             f.step();
             stopAndKeepTake(f);
         },
         {"starting", "recording", "restarting 0", "restarting 3", "restarting 2", "finishing", "idle",
          "saved part-1.mp4"}},
        {"while the new part opens: it is cancelled",
         {Script{}, Script{Step::hang}},
         [&](auto& f) {
             f.restart();
             f.settle();
             countDownThreeSteps(f);
             EXPECT_TRUE(f.session->stop());
             f.settle();
             // Index 1 is the source of the new part. Nothing is released here, so the cancel has
             // to end the hanging open.
             EXPECT_GE(f.sources.made.at(1)->cancels, 1);
             EXPECT_EQ(f.session->take(), 1);
         },
         QStringList{"starting", "recording"} + restartCountdown + QStringList{"finishing", "idle", "saved part-1.mp4"}},
    });
}

TEST_F(RecordingRestartTest, ACancelDuringARestartDropsBothTakes)
{
    check({
        {"while the running part is closed",
         {Script{Step::succeed, Step::hang}},
         [](auto& f) {
             f.restart();
             f.settle();
             f.session->cancel();
         },
         {"starting", "recording", "restarting 0", "idle", "cancelled"}},
        {"during the countdown",
         {},
         [](auto& f) {
             f.restart();
             f.settle();
             // Unlike stop(), cancel() leaves no "saved" entry, even though part 1 was already
             // closed when the countdown began.
             f.session->cancel();
         },
         {"starting", "recording", "restarting 0", "restarting 3", "idle", "cancelled"}},
        {"while the new part opens",
         {Script{}, Script{Step::hang}},
         [](auto& f) {
             f.restart();
             f.settle();
             countDownThreeSteps(f);
             f.session->cancel();
         },
         QStringList{"starting", "recording"} + restartCountdown + QStringList{"idle", "cancelled"}},
    });
}

TEST_F(RecordingRestartTest, FailuresDuringARestartKeepWhatWasRecorded)
{
    // Prefix of the warning that follows the saved file name when a failure, not the user, ended
    // the recording.
    const QString early = QStringLiteral("The recording stopped early: ");
    check({
        {"the only part cannot be closed: no countdown",
         {Script{Step::succeed, Step::fail}},
         [](auto& f) { f.restart(); },
         {"starting", "recording", "restarting 0", "finishing", "idle", "failed: part-1.mp4 failed."}},
        {"a later part cannot be closed: the earlier part is saved",
         {Script{}, Script{Step::succeed, Step::fail}},
         [](auto& f) {
             // Pausing closes part 1 and resuming opens part 2, so the failing close hits part 2
             // while part 1 is already complete and can be saved.
             f.session->pause();
             f.settle();
             f.session->resume();
             f.settle();
             f.restart();
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "restarting 0", "finishing", "idle",
          "saved part-1.mp4 / " + early + "part-2.mp4 failed."}},
        {"a countdown step fails",
         {},
         [](auto& f) {
             // Set before restart() so that the first countdown step fails: the log shows 3 but
             // never 2.
             f.failNextStep = true;
             f.restart();
         },
         {"starting", "recording", "restarting 0", "restarting 3", "finishing", "idle",
          "saved part-1.mp4 / " + early + "The countdown failed."}},
        {"the new part cannot start: the old take stays, with its number",
         {Script{}, Script{Step::fail}},
         [](auto& f) {
             f.restart();
             f.settle();
             countDownThreeSteps(f);
             // The number goes back to 1, or never leaves it, when the new part fails to open.
             EXPECT_EQ(f.session->take(), 1);
         },
         QStringList{"starting", "recording"} + restartCountdown
             + QStringList{"finishing", "idle", "saved part-1.mp4 / " + early + "part-2.mp4 failed."}},
        {"the new take's first part cannot be finished: the old take is recovered",
         {Script{}, Script{Step::succeed, Step::fail}},
         [](auto& f) {
             f.restart();
             f.settle();
             countDownThreeSteps(f);
             // Part 2 opens and records, then fails on closing. No discard is logged, because part
             // 1 is given up only once part 2 is finished.
             f.session->stop();
         },
         QStringList{"starting", "recording"} + restartCountdown
             + QStringList{"recording", "finishing", "finishing", "idle",
                           "saved part-1.mp4 / " + early
                               + "The new take could not be saved. Your previous take was recovered. part-2.mp4 failed."}},
    });
}

TEST_F(RecordingRestartTest, ARestartForAnotherRecordingOrTakeIsRefused)
{
    ASSERT_TRUE(start());
    settle();
    const QUuid id = session->id();
    EXPECT_FALSE(session->restart(QUuid::createUuid(), 1));
    // Take 2 does not exist yet. A refused request must also leave the log untouched, as checked
    // below.
    EXPECT_FALSE(session->restart(id, 2));
    EXPECT_EQ(log, QStringList({"starting", "recording"}));
    ASSERT_TRUE(session->restart(id, 1));
    settle();
    countDownThreeSteps(*this);
    // The same id and take were accepted before the countdown, but the current take is now 2, so a
    // repeated request cannot throw away the new recording.
    EXPECT_FALSE(session->restart(id, 1)) << "a confirmation for the replaced take";
}

} // namespace
} // namespace vesk::test
