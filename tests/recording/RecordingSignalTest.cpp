/*
 * Checks a signal that is settled once and then gives the same answer to whoever waits on it.
 * outcomeOf() turns each ending of a wait into a text, so that success, failure, cancellation and
 * timeout compare alike. Short timers act during a wait, while its event loop runs.
 */
#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "recording/RecordingSignal.h"
#include "support/AwaitTask.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;
using vesk::test::awaitTask;

namespace recording_signal_test {

// What the wait ended with: "ok", the error's text, or "cancelled".
QString outcomeOf(RecordingSignal& signal, std::shared_ptr<CancellableTask> caller = nullptr)
{
    try {
        awaitTask(signal.wait(std::move(caller)));
        // Reached only when the wait returns without throwing.
        return QStringLiteral("ok");
    } catch (const CancellationError&) {
        return QStringLiteral("cancelled");
    } catch (const std::exception& error) {
        return describe(error);
    }
}

TEST(RecordingSignal, TheFirstOutcomeWinsWhetherItComesBeforeOrDuringTheWait)
{
    RecordingSignal early;
    early.resolve();
    early.resolve(std::make_exception_ptr(VeskError(QStringLiteral("Later."))));
    EXPECT_EQ(outcomeOf(early), QStringLiteral("ok"));
    EXPECT_EQ(outcomeOf(early), QStringLiteral("ok")) << "a kept outcome answers every later wait";

    RecordingSignal failing;
    // Fires while the wait below is running. The error is given first, so the success right after
    // it is ignored.
    QTimer::singleShot(10, &failing, [&] {
        failing.resolve(std::make_exception_ptr(VeskError(QStringLiteral("The output failed."))));
        failing.resolve();
    });
    EXPECT_EQ(outcomeOf(failing), QStringLiteral("The output failed."));
}

TEST(RecordingSignal, CancellingTheWaiterFailsTheSignalForGood)
{
    RecordingSignal signal;
    auto caller = std::make_shared<CancellableTask>();
    QTimer::singleShot(10, caller.get(), [caller] { caller->cancel(); });
    EXPECT_EQ(outcomeOf(signal, caller), QStringLiteral("cancelled"));
    // Comes too late: the cancel during the wait has already settled the signal, so even a wait
    // without a caller reports "cancelled".
    signal.resolve();
    EXPECT_EQ(outcomeOf(signal), QStringLiteral("cancelled"));

    RecordingSignal untouched;
    EXPECT_EQ(outcomeOf(untouched, caller), QStringLiteral("cancelled")) << "an already cancelled caller does not wait";
    // Here the signal itself stays open, unlike above, where the caller was cancelled during its
    // wait.
    EXPECT_FALSE(untouched.isResolved());
}

TEST(RecordingSignal, NoReportGivesUpWithTheServiceSentence)
{
    // Nothing resolves this signal, so the wait can end only when the 30 ms have passed.
    RecordingSignal signal(std::chrono::milliseconds(30));
    EXPECT_EQ(outcomeOf(signal), RecordingSignal::timeoutSentence());
    EXPECT_EQ(RecordingSignal::timeoutSentence(),
              QStringLiteral("The recording service did not finish its request. Please try again."));
}

} // namespace recording_signal_test
