/*
 * Drives a recording session by hand and turns what it reports into lines of text that a test can
 * compare whole. start() gives the session its part factory, finalizer and three observers; the
 * observers append to one log, and settle() runs the event loop so that queued work gets that far.
 * Work that must stay open waits on a gate, a CancellableTask that a test finishes when it
 * chooses. The callbacks capture the fixture, so endAll() has to bring the session to idle before
 * a test ends or the next table case begins.
 */
#pragma once

#include "library/CancellableTask.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"
#include "recording/RecordingSession.h"
#include "support/FakeRecordingSource.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Logs compare as readable text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vesk::test {

// Declared ahead because SessionRun's actions take the fixture by reference, while the fixture's
// check() takes a list of SessionRun.
class RecordingSessionFixture;

// One recording of a table: the part scripts, what the test does once the first part records, and the log.
struct SessionRun {
    const char* name;
    // One script a part, in the order the parts are made. A part beyond the list starts and
    // finishes normally, as the runs with an empty list show.
    QList<FakeRecordingSource::Script> scripts;
    std::function<void(RecordingSessionFixture&)> actions;
    // The whole log in order, compared line by line, so an extra or repeated phase fails the run
    // too.
    QStringList expected;
};

// A session with scripted part sources, a finalizer that joins nothing, a countdown the test steps by hand,
// and one log of everything the session reports: phases, discarded parts and the outcome.
class RecordingSessionFixture : public ::testing::Test {
public:
    enum class Finalize { succeed, fail, hang };

    void TearDown() override { endAll(); }

    // Leaves no operation behind.
    void endAll()
    {
        // Cancelling before the gates open makes the work they hold up end as cancelled instead of
        // going on to record or save.
        session->cancel();
        for (const auto& source : sources.made) source->release();
        if (finalizerGate) finalizerGate->finish();
        if (delayGate) delayGate->finish();
        settle();
        EXPECT_TRUE(session->isIdle());
    }

    // A fresh session and script, for one case of a table.
    void reset()
    {
        endAll();
        session = makeSession();
        sources = {};
        // Cleared after endAll(), whose cancel can itself log "idle" and "cancelled".
        log.clear();
        finalizeMode = Finalize::succeed;
        finalizerWarning.reset();
        finalizerGate.reset();
        delayGate.reset();
        failNextStep = false;
        onOutcome = nullptr;
    }

    // Each run on a fresh session: start, let the first part record, act, let everything settle.
    void check(const QList<SessionRun>& runs)
    {
        for (const SessionRun& run : runs) {
            SCOPED_TRACE(run.name);
            reset();
            sources.scripts = run.scripts;
            // A failed ASSERT returns from check() itself, so the remaining runs of the table are
            // skipped.
            ASSERT_TRUE(start());
            settle();
            run.actions(*this);
            settle();
            EXPECT_EQ(log, run.expected);
            EXPECT_TRUE(session->isIdle());
        }
    }

    std::shared_ptr<RecordingSession> makeSession()
    {
        return std::make_shared<RecordingSession>(
            [this](std::shared_ptr<CancellableTask> token) { return delay(std::move(token)); });
    }

    // Every queued step and resumed coroutine runs; nothing here waits on a clock.
    static void settle()
    {
        // One step may queue the next, so a single pass would stop partway through a chain of
        // them.
        for (int round = 0; round < 100; ++round) QCoreApplication::processEvents();
    }

    bool start()
    {
        return session->start(
            sources.factory(), [this](QList<RecordingPart> parts) { return finalize(std::move(parts)); },
            [this](const QList<RecordingPart>& parts) { log << QStringLiteral("discard ") + urls(parts).join(' '); },
            [this](RecordingSession::Phase phase) { log << phaseText(phase); },
            [this](const RecordingSession::Outcome& outcome) {
                log << outcomeText(outcome);
                // Called from inside the session's own report, after the line is logged, so a test
                // can try requests at that very moment.
                if (onOutcome) onOutcome();
            });
    }

    bool restart() { return session->restart(session->id(), session->take()); }

    // The running countdown step ends.
    void step()
    {
        ASSERT_TRUE(delayGate) << "no countdown step is running";
        // The member is emptied before the gate finishes, so a gate stored by the next countdown
        // step is not overwritten.
        std::exchange(delayGate, nullptr)->finish();
        settle();
    }

    static QStringList urls(const QList<RecordingPart>& parts)
    {
        QStringList list;
        for (const RecordingPart& part : parts) list << part.url;
        return list;
    }

    static QString phaseText(RecordingSession::Phase phase)
    {
        using Kind = RecordingSession::Phase::Kind;
        switch (phase.kind) {
        case Kind::restarting: return QStringLiteral("restarting %1").arg(phase.countdown);
        case Kind::idle: return QStringLiteral("idle");
        case Kind::starting: return QStringLiteral("starting");
        case Kind::recording: return QStringLiteral("recording");
        case Kind::pausing: return QStringLiteral("pausing");
        case Kind::paused: return QStringLiteral("paused");
        case Kind::resuming: return QStringLiteral("resuming");
        case Kind::finishing: return QStringLiteral("finishing");
        }
        return {};
    }

    static QString outcomeText(const RecordingSession::Outcome& outcome)
    {
        switch (outcome.kind) {
        case RecordingSession::Outcome::Kind::saved:
            return QStringLiteral("saved ") + outcome.result.files.join(' ')
                + (outcome.result.warning ? QStringLiteral(" / ") + *outcome.result.warning : QString());
        case RecordingSession::Outcome::Kind::failed:
            try {
                // An exception_ptr gives no access to its text except by rethrowing. It must not
                // be null here, since rethrowing a null one is undefined.
                std::rethrow_exception(outcome.error);
            } catch (const std::exception& error) {
                return QStringLiteral("failed: ") + describe(error);
            }
        case RecordingSession::Outcome::Kind::cancelled: return QStringLiteral("cancelled");
        }
        return {};
    }

    QCoro::Task<RecordingResult> finalize(QList<RecordingPart> parts)
    {
        if (finalizeMode == Finalize::hang) {
            finalizerGate = std::make_shared<CancellableTask>();
            // The local copy keeps the gate alive while the coroutine is suspended, whatever
            // happens to the member. Once released, a hanging finalizer goes on to return its
            // parts normally.
            const auto gate = finalizerGate;
            co_await gate->ended();
        }
        if (finalizeMode == Finalize::fail) throw VeskError(QStringLiteral("The parts could not be joined."));
        co_return RecordingResult{urls(parts), finalizerWarning};
    }

    QCoro::Task<> delay(std::shared_ptr<CancellableTask> token)
    {
        if (failNextStep) {
            // Cleared before the throw, so that one step fails and the next one runs as usual.
            failNextStep = false;
            throw VeskError(QStringLiteral("The countdown failed."));
        }
        delayGate = std::make_shared<CancellableTask>();
        const auto gate = delayGate;
        // Both endings open the same gate: step() leaves the token alone and the delay returns,
        // while a cancel opens it with the token cancelled and the check after the wait throws.
        QObject::connect(token.get(), &CancellableTask::cancelRequested, gate.get(), [gate] { gate->finish(); });
        co_await gate->ended();
        if (token->isCancelled()) throw CancellationError();
    }

    FakeRecordingSources sources;
    QStringList log;
    Finalize finalizeMode = Finalize::succeed;
    std::optional<QString> finalizerWarning;
    std::shared_ptr<CancellableTask> finalizerGate;
    std::shared_ptr<CancellableTask> delayGate;
    bool failNextStep = false;
    std::function<void()> onOutcome;
    // Declared last, so the fixture drops it first, while the log, the sources and the gates its
    // callbacks use still exist.
    std::shared_ptr<RecordingSession> session = makeSession();
};

} // namespace vesk::test
