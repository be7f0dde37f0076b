/*
 * Checks the recording session from its requests to its single outcome. The first and third tests
 * that follow list whole runs, with the exact log each must leave, while the second puts the same
 * six requests to a session in each of eight situations. The remaining tests look at what a log
 * cannot show: cut times, ids, released functions and waiting. In these tests, whether settle()
 * stands between two requests matters: without it the second arrives before the first has been
 * acted on.
 */
#include "RecordingSessionFixture.h"

#include "support/AwaitTask.h"

namespace vesk::test {
namespace {

using Step = FakeRecordingSource::Step;
using Script = FakeRecordingSource::Script;
using Phase = RecordingSession::Phase;

using RecordingSessionTest = RecordingSessionFixture;

// In a Script the first step is how the part's start goes and the second how its finish goes. A
// stop or failure that ends a session while it is recording or paused logs "finishing" twice; one
// that meets a start, pause or resume still under way logs it once.
TEST_F(RecordingSessionTest, TypicalRunsReportPhasesThenOneOutcome)
{
    check({
        {"pause, resume, stop",
         {},
         [](auto& f) {
             EXPECT_TRUE(f.session->pause());
             f.settle();
             EXPECT_TRUE(f.session->resume());
             f.settle();
             EXPECT_TRUE(f.session->stop());
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "finishing", "finishing", "idle",
          "saved part-1.mp4 part-2.mp4"}},
        {"stop taken while pausing: paused is never reported",
         {},
         [](auto& f) {
             // With no settle() before the stop, the pause is still being carried out when the
             // stop arrives, so the log goes from "pausing" straight to "finishing".
             f.session->pause();
             EXPECT_TRUE(f.session->stop());
         },
         {"starting", "recording", "pausing", "finishing", "idle", "saved part-1.mp4"}},
        {"the take is paused while its part still finishes, and saved once it has",
         {Script{Step::succeed, Step::hang}},
         [](auto& f) {
             f.session->pause();
             f.settle();
             // Paused is reported although the part's finish hangs: the phase follows the take,
             // not the closing of its file.
             EXPECT_EQ(f.session->phase(), Phase::paused);
             EXPECT_TRUE(f.session->stop());
             f.settle();
             EXPECT_FALSE(f.session->isIdle()) << "the save waits for the part";
             f.sources.last().release();
         },
         {"starting", "recording", "pausing", "paused", "finishing", "finishing", "idle", "saved part-1.mp4"}},
        {"stop taken while starting: the part starts, is finished at once and saved",
         {Script{Step::hang}},
         [](auto& f) {
             EXPECT_TRUE(f.session->stop());
             // The start succeeds only now, after the stop, so "recording" is never logged, yet
             // the part is kept and saved.
             f.sources.last().release();
         },
         {"starting", "finishing", "idle", "saved part-1.mp4"}},
        {"cancel while recording",
         {},
         [](auto& f) {
             f.session->cancel();
             f.settle();
             // At least one cancel is asked for, as more than one is allowed here; a part that
             // never started, in the next run, expects exactly one.
             EXPECT_GE(f.sources.last().cancels, 1) << "the part's files are deleted";
         },
         {"starting", "recording", "idle", "cancelled"}},
        {"the first part does not start",
         {Script{Step::fail}},
         [](auto& f) { EXPECT_EQ(f.sources.last().cancels, 1); },
         {"starting", "finishing", "idle", "failed: part-1.mp4 failed."}},
        {"the factory fails",
         {Script{.factoryFails = true}},
         [](auto&) {},
         {"starting", "finishing", "idle", "failed: part-1.mp4 could not be made."}},
        {"the only part fails to finish at a pause",
         {Script{Step::succeed, Step::fail}},
         [](auto& f) { f.session->pause(); },
         {"starting", "recording", "pausing", "finishing", "idle", "failed: part-1.mp4 failed."}},
        {"a paused part that fails to finish stops the recording; the part recording since is kept",
         {Script{Step::succeed, Step::hang}},
         [](auto& f) {
             f.session->pause();
             f.settle();
             f.session->resume();
             f.settle();
             // Passing false makes the hanging finish fail. By now the second part records, so the
             // failure ends the whole recording without a stop from the test, and only part-2.mp4
             // is left to save.
             f.sources.made.at(0)->release(false);
             f.settle();
             EXPECT_GE(f.sources.made.at(0)->cancels, 1) << "the failed part's files are deleted";
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "finishing", "finishing", "idle",
          "saved part-2.mp4 / The recording stopped early: part-1.mp4 failed."}},
        {"a later part fails to finish: the earlier part is saved after the finalizer's warning",
         {Script{}, Script{Step::succeed, Step::fail}},
         [](auto& f) {
             // Set before the stop because the finalizer reads it when it returns. The saved line
             // then holds both texts, the finalizer's first and the reason for the early stop
             // second.
             f.finalizerWarning = QStringLiteral("Camera missing.");
             f.session->pause();
             f.settle();
             f.session->resume();
             f.settle();
             f.session->stop();
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "finishing", "finishing", "idle",
          "saved part-1.mp4 / Camera missing. The recording stopped early: part-2.mp4 failed."}},
        {"the part after a resume does not start",
         {Script{}, Script{Step::fail}},
         [](auto& f) {
             f.session->pause();
             f.settle();
             // The second part's start fails, which ends the recording by itself: no stop is
             // requested, and the part finished at the pause is still saved.
             f.session->resume();
         },
         {"starting", "recording", "pausing", "paused", "resuming", "finishing", "idle",
          "saved part-1.mp4 / The recording stopped early: part-2.mp4 failed."}},
        {"a source's failure report is a stop; its part is kept",
         {},
         [](auto& f) { f.sources.last().reportFailure(); },
         {"starting", "recording", "finishing", "finishing", "idle", "saved part-1.mp4"}},
        {"the finalizer fails: the parts themselves are saved, in order",
         {},
         [](auto& f) {
             // Two parts are recorded so that the fallback has an order to keep: both file names
             // appear in the saved line, followed by the reason they were not joined.
             f.finalizeMode = Finalize::fail;
             f.session->pause();
             f.settle();
             f.session->resume();
             f.settle();
             f.session->stop();
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "finishing", "finishing", "idle",
          "saved part-1.mp4 part-2.mp4 / Could not join the recording. The recorded parts were preserved separately: "
          "The parts could not be joined."}},
        {"a cancel while finishing wins over the finalizer's result",
         {},
         [](auto& f) {
             f.finalizeMode = Finalize::hang;
             f.session->stop();
             // Needed before the gate is used below: finalizerGate is null until the session has
             // called the finalizer.
             f.settle();
             EXPECT_FALSE(f.session->stop()) << "a stop while finishing is refused";
             f.session->cancel();
             // The finalizer now returns a normal result, but the cancel came first and the
             // outcome stays "cancelled".
             f.finalizerGate->finish();
         },
         {"starting", "recording", "finishing", "finishing", "idle", "cancelled"}},
        {"a cancel while a part starts cancels its source",
         {Script{Step::hang}},
         [](auto& f) {
             f.session->cancel();
             f.settle();
             // The start was scripted to hang and nobody released it, so it can only have ended
             // through the cancel.
             EXPECT_FALSE(f.sources.last().hanging());
         },
         {"starting", "idle", "cancelled"}},
    });
}

// Each phase, reached for real, against each request: true when taken or queued.
TEST_F(RecordingSessionTest, RequestsByPhase)
{
    // The phase text has two uses: it labels the case, and its part before a comma is what
    // phaseText() must give once the steps have run.
    struct Reach {
        const char* phase;
        std::function<void(RecordingSessionFixture&)> steps;
    };
    const QList<Reach> phases = {
        {"idle", [](auto&) {}},
        {"starting",
         [](auto& f) {
             // Scripts are set inside the steps because reset() empties them before each case.
             f.sources.scripts = {Script{Step::hang}};
             f.start();
         }},
        {"recording", [](auto& f) { f.start(); }},
        {"paused, its part still finishing",
         [](auto& f) {
             f.sources.scripts = {Script{Step::succeed, Step::hang}};
             f.start();
             f.settle();
             // The last request of a row is left unsettled; the loop below settles before it
             // checks the phase.
             f.session->pause();
         }},
        {"paused",
         [](auto& f) {
             f.start();
             f.settle();
             f.session->pause();
         }},
        {"resuming",
         [](auto& f) {
             f.sources.scripts = {Script{}, Script{Step::hang}};
             f.start();
             f.settle();
             f.session->pause();
             f.settle();
             f.session->resume();
         }},
        {"restarting 3",
         [](auto& f) {
             f.start();
             f.settle();
             // The countdown stays at 3 because its first step waits on delayGate and nothing here
             // calls step().
             f.restart();
         }},
        {"finishing",
         [](auto& f) {
             // A hanging finalizer holds the session in finishing, which it would otherwise pass
             // through within one settle().
             f.finalizeMode = Finalize::hang;
             f.start();
             f.settle();
             f.session->stop();
         }},
    };
    enum Request { toStart, toPause, toResume, toStop, toCancel, toRestart };
    // Read by row number, so its rows must keep the order of the phases list. The names here are
    // only for the reader and are not compared.
    const QList<std::pair<const char*, QList<Request>>> taken = {
        {"idle", {toStart}},
        {"starting", {toPause, toStop, toCancel}},
        {"recording", {toPause, toStop, toCancel, toRestart}},
        {"paused, its part still finishing", {toResume, toStop, toCancel, toRestart}},
        {"paused", {toResume, toStop, toCancel, toRestart}},
        {"resuming", {toPause, toStop, toCancel}},
        {"restarting 3", {toStop, toCancel}},
        {"finishing", {toCancel}},
    };
    for (int row = 0; row < phases.size(); ++row) {
        for (const Request request : {toStart, toPause, toResume, toStop, toCancel, toRestart}) {
            // The request shows as its enum number: "resuming request 2" is a resume asked for
            // while resuming, since toStart is 0.
            SCOPED_TRACE(std::string(phases[row].phase) + " request " + std::to_string(request));
            // Each pair gets its own session, because a request that is taken moves the phase on.
            reset();
            phases[row].steps(*this);
            settle();
            // The text is cut at its first comma: "paused, its part still finishing" becomes
            // "paused". Stopping here if the phase was not reached keeps a wrong setup from
            // passing as a refused request.
            ASSERT_EQ(phaseText(session->phase()), QString::fromLatin1(phases[row].phase).section(QLatin1Char(','), 0, 0));
            const int heard = log.size();
            const bool expected = taken[row].second.contains(request);
            switch (request) {
            case toStart: EXPECT_EQ(start(), expected); break;
            case toPause: EXPECT_EQ(session->pause(), expected); break;
            case toResume: EXPECT_EQ(session->resume(), expected); break;
            case toStop: EXPECT_EQ(session->stop(), expected); break;
            case toRestart: EXPECT_EQ(restart(), expected); break;
            // Unlike the other requests, a cancel is judged by the log instead of a returned
            // value: when it counts, it adds just "idle" and "cancelled" after the lines already
            // heard.
            case toCancel:
                session->cancel();
                if (finalizerGate) finalizerGate->finish(); // the finalizer runs on; its result is dropped
                settle();
                if (expected) {
                    EXPECT_EQ(log.mid(heard), QStringList({"idle", "cancelled"}));
                }
                break;
            }
            // For a cancel in idle this is the whole check, as nothing may be added to the log.
            if (!expected) {
                EXPECT_EQ(log.size(), heard) << "a refused request changes nothing";
            }
        }
    }
}

// A pause or resume pressed while a part still opens, or before a pause is acted on, is never lost: it is acted
// on once that part records or the pause is, and a second press withdraws the first. A part is cut at the time of
// its pause, and the next one opens without waiting for the part before to finish.
TEST_F(RecordingSessionTest, APressWhileAPartOpensOrClosesIsActedOnOnceItHas)
{
    using std::chrono::nanoseconds;
    check({
        {"a pause while the first part starts pauses it once it records, where it was pressed",
         {Script{Step::hang}},
         [](auto& f) {
             EXPECT_TRUE(f.session->pause(nanoseconds(500)));
             // The refused press must not move the cut either: the part ends at 500 below, not at
             // 600.
             EXPECT_FALSE(f.session->pause(nanoseconds(600))) << "the pause is already asked for";
             EXPECT_TRUE(f.session->pauseWanted());
             f.sources.last().release();
             f.settle();
             EXPECT_EQ(f.sources.last().endedAt, nanoseconds(500));
             EXPECT_TRUE(f.session->stop());
         },
         {"starting", "recording", "pausing", "paused", "finishing", "finishing", "idle", "saved part-1.mp4"}},
        {"a resume while the part before still finishes opens the next at once; the parts keep their order",
         {Script{Step::succeed, Step::hang}},
         [](auto& f) {
             f.session->pause();
             f.settle();
             EXPECT_TRUE(f.session->resume());
             // The wish changes with the press itself, before settle() lets the next part open.
             EXPECT_FALSE(f.session->pauseWanted());
             f.settle();
             EXPECT_EQ(f.session->phase(), Phase::recording);
             EXPECT_TRUE(f.sources.made.at(0)->hanging());
             EXPECT_TRUE(f.session->stop());
             f.settle();
             // The first part finishes last, after the second and after the stop, yet it comes
             // first in the saved line.
             f.sources.made.at(0)->release();
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "finishing", "finishing", "idle",
          "saved part-1.mp4 part-2.mp4"}},
        {"a pause while the resumed part opens pauses it once it records",
         {Script{}, Script{Step::hang}},
         [](auto& f) {
             f.session->pause();
             f.settle();
             f.session->resume();
             f.settle();
             EXPECT_TRUE(f.session->pause());
             // The last source is now the second part, whose start hangs. Once it opens, the log
             // shows "recording" before "pausing", so the waiting pause does not skip the phase.
             f.sources.last().release();
             f.settle();
             EXPECT_EQ(f.session->phase(), Phase::paused);
             EXPECT_TRUE(f.session->stop());
         },
         {"starting", "recording", "pausing", "paused", "resuming", "recording", "pausing", "paused", "finishing",
          "finishing", "idle", "saved part-1.mp4 part-2.mp4"}},
        {"a second press withdraws the first",
         {},
         [](auto& f) {
             // Three presses with no settle() between them: the resume cancels out with the second
             // pause, so the log has one "pausing" and no "resuming".
             f.session->pause();
             EXPECT_TRUE(f.session->resume());
             EXPECT_TRUE(f.session->pause());
             EXPECT_TRUE(f.session->pauseWanted());
             f.settle();
             EXPECT_EQ(f.session->phase(), Phase::paused);
             EXPECT_TRUE(f.session->stop());
         },
         {"starting", "recording", "pausing", "paused", "finishing", "finishing", "idle", "saved part-1.mp4"}},
        {"a stop goes before a press that waits",
         {},
         [](auto& f) {
             f.session->pause();
             EXPECT_TRUE(f.session->resume());
             // The resume was taken but not yet acted on. The stop discards it, so no second part
             // is made and only part-1.mp4 is saved.
             EXPECT_TRUE(f.session->stop());
             EXPECT_FALSE(f.session->pause()) << "nothing is asked for after a stop";
         },
         {"starting", "recording", "pausing", "finishing", "idle", "saved part-1.mp4"}},
    });
}

TEST_F(RecordingSessionTest, OnceStopOrCancelIsTakenLaterRequestsAreRefused)
{
    ASSERT_TRUE(start());
    settle();
    EXPECT_TRUE(session->stop());
    EXPECT_FALSE(session->stop());
    EXPECT_FALSE(restart());
    session->cancel(); // a cancel after a stop decides the outcome
    // Refused as well after the cancel, so the outcome cannot turn back into a saved one.
    EXPECT_FALSE(session->stop());
    settle();
    EXPECT_EQ(log.last(), "cancelled");
    // The stop and the cancel end in one report, not one each.
    EXPECT_EQ(log.count("idle"), 1);
}

// A pause or a stop ends the recording part at the time of the request, before any operation runs, and the part a
// resume opens begins at its request (never before the pause), however late it opens; a stop while a part is still
// opening cuts it there at once, as its pictures may be recorded already.
TEST_F(RecordingSessionTest, PauseResumeAndStopCutThePartsAtTheirRequestTimes)
{
    using std::chrono::nanoseconds;
    ASSERT_TRUE(start());
    settle();
    EXPECT_EQ(sources.made.at(0)->begunAt, std::nullopt) << "a start begins when its part records";
    ASSERT_TRUE(session->pause(nanoseconds(1000)));
    // Read before settle(), which shows that pause() sets the end during the call and not in a
    // queued step.
    EXPECT_EQ(sources.made.at(0)->endedAt, nanoseconds(1000));
    settle();
    ASSERT_TRUE(session->resume(nanoseconds(1500)));
    settle();
    EXPECT_EQ(sources.made.at(1)->begunAt, nanoseconds(1500));
    ASSERT_TRUE(session->pause(nanoseconds(1800)));
    // Told before the pause is acted on, with a time read before it: the resume waits and begins at the pause.
    ASSERT_TRUE(session->resume(nanoseconds(1700)));
    // Both waiting requests run here. The resume asked for 1700, but the part before ended at
    // 1800, so the third part begins at 1800 and the two do not overlap.
    settle();
    EXPECT_EQ(sources.made.at(2)->begunAt, nanoseconds(1800));
    ASSERT_TRUE(session->stop(nanoseconds(2000)));
    EXPECT_EQ(sources.made.at(2)->endedAt, nanoseconds(2000));
    settle();
    EXPECT_EQ(log.last(), "saved part-1.mp4 part-2.mp4 part-3.mp4");
    EXPECT_FALSE(sources.made.at(0)->endedTake || sources.made.at(1)->endedTake) << "a paused part is not the take's last";
    // The flag tells the last part from the paused ones: only the source that was recording at the
    // stop has it set.
    EXPECT_TRUE(sources.made.at(2)->endedTake);

    reset();
    sources.scripts = {Script{Step::hang}};
    ASSERT_TRUE(start());
    settle();
    ASSERT_TRUE(session->stop(nanoseconds(3000)));
    // The start still hangs, yet the end is already set.
    EXPECT_EQ(sources.made.at(0)->endedAt, nanoseconds(3000));
    sources.last().release();
    settle();
    // Checked again after the start succeeds, as opening the part late must not replace the end
    // set by the stop.
    EXPECT_EQ(sources.made.at(0)->endedAt, nanoseconds(3000));
}

TEST_F(RecordingSessionTest, ALateReportFromAnEarlierSourceChangesNothing)
{
    ASSERT_TRUE(start());
    settle();
    session->pause();
    settle();
    session->resume();
    settle();
    const QStringList before = log;
    // The first part finished at the pause and the second records now. The same report from the
    // current source would stop the recording, as a run in the first table shows.
    sources.made.front()->reportFailure();
    settle();
    EXPECT_EQ(log, before);
    EXPECT_EQ(session->phase(), Phase::recording);
}

TEST_F(RecordingSessionTest, AStartFromTheOutcomeObserverIsRefusedAndIdAndTakeOutliveTheRecording)
{
    // Left empty until the observer runs, so the check below fails both when start() was taken and
    // when the outcome never came.
    std::optional<bool> startedInside;
    onOutcome = [&] { startedInside = start(); };
    ASSERT_TRUE(start());
    const QUuid first = session->id();
    settle();
    session->stop();
    settle();
    EXPECT_EQ(startedInside, false);
    EXPECT_EQ(session->id(), first);
    // The take is still 1, as nothing restarted this recording.
    EXPECT_EQ(session->take(), 1);

    // Must be cleared before the next start: TearDown cancels that recording after this test's
    // locals are gone, and the observer would write to startedInside.
    onOutcome = nullptr;
    ASSERT_TRUE(start()) << "an idle session takes the next recording";
    EXPECT_NE(session->id(), first);
}

TEST_F(RecordingSessionTest, AFinishedRecordingLetsGoOfItsFunctions)
{
    const auto held = std::make_shared<int>(0);
    // Made outside the lambda and without a reference to held, so that only the five functions
    // given to start() add to its count.
    const RecordingSession::Factory factory = sources.factory();
    ASSERT_TRUE(session->start([held, factory] { return factory(); },
                               [held](QList<RecordingPart>) -> QCoro::Task<RecordingResult> { co_return RecordingResult{}; },
                               [held](const QList<RecordingPart>&) {}, [held](RecordingSession::Phase) {},
                               [held](const RecordingSession::Outcome&) {}));
    settle();
    session->stop();
    settle();
    EXPECT_TRUE(session->isIdle());
    // Just the test's own pointer is left. A function still stored in the idle session would make
    // the count 2 or more.
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(RecordingSessionTest, WaitingForTheOperationEndsOnceTheFirstPartRecords)
{
    sources.scripts = {Script{Step::hang}};
    ASSERT_TRUE(start());
    bool waited = false;
    // Captures nothing and takes what it needs as parameters. Those are references, so the session
    // and the flag must outlive the wait.
    auto wait = [](RecordingSession& session, bool& waited) -> QCoro::Task<> {
        co_await session.waitForOperation();
        waited = true;
    };
    // The task runs at once up to its first wait, so it is already waiting for the start when the
    // events are processed.
    QCoro::Task<> waiting = wait(*session, waited);
    settle();
    EXPECT_FALSE(waited);
    sources.last().release();
    settle();
    EXPECT_TRUE(waited);
    EXPECT_EQ(session->phase(), Phase::recording);
}

TEST(RecordingSessionDelay, TheDefaultStepEndsEarlyWithCancellationWhenCancelled)
{
    auto token = std::make_shared<CancellableTask>();
    // The step has begun by the time it is cancelled, so this covers a cancel in the middle of the
    // wait.
    QCoro::Task<> step = RecordingSession::oneSecond(token);
    token->cancel();
    // The step is moved in as a parameter, so it lives in the wrapping coroutine for as long as
    // that awaits it.
    EXPECT_THROW(awaitTask([](QCoro::Task<> step) -> QCoro::Task<bool> {
                     co_await step;
                     co_return true;
                 }(std::move(step))),
                 CancellationError);
}

} // namespace
} // namespace vesk::test
