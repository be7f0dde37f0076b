#include "recording/RecordingSession.h"

#include "library/CancellationError.h"
#include "library/VeskError.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace vesk {

namespace {

bool isSessionCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Runs on a later turn of the event loop, so a request never re-enters the session from inside itself.
void onLaterTurn(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

QCoro::Task<> cancelSourceAlone(std::shared_ptr<RecordingSegmentSource> source)
{
    QCoro::Task<> cancelling = source->cancel();
    co_await cancelling;
}

// One countdown step as its own task: the step's error lands in `error`, then `step` finishes.
QCoro::Task<> runRestartStep(RecordingSession::Delay delay, std::shared_ptr<CancellableTask> step,
                       std::shared_ptr<std::exception_ptr> error)
{
    try {
        QCoro::Task<> waiting = delay(step);
        co_await waiting;
    } catch (...) {
        *error = std::current_exception();
    }
    step->finish();
}

} // namespace

QCoro::Task<> RecordingSession::oneSecond(std::shared_ptr<CancellableTask> step)
{
    if (!step->isCancelled()) {
        auto cancelled = qCoro(step.get(), &CancellableTask::cancelRequested, std::chrono::seconds(1));
        co_await cancelled;
    }
    if (step->isCancelled()) throw CancellationError();
}

RecordingSession::RecordingSession(Delay restartDelay)
    : restartDelay_(std::move(restartDelay))
{
}

bool RecordingSession::canRestart() const
{
    return (phase_ == Phase::recording || phase_ == Phase::paused) && !task_ && !stopOrDiscard();
}

QCoro::Task<> RecordingSession::waitForOperation()
{
    const std::shared_ptr<CancellableTask> running = task_;
    if (!running) co_return;
    co_await running->ended();
}

// Requests

bool RecordingSession::start(Factory factory, Finalizer finalize, Discard discard, PhaseObserver onChange,
                             OutcomeObserver onFinish)
{
    if (!isIdle()) return false;
    factory_ = std::move(factory);
    finalizer_ = std::move(finalize);
    // A function left out does nothing.
    if (discard) discardParts_ = std::move(discard);
    if (onChange) changed_ = std::move(onChange);
    if (onFinish) completed_ = std::move(onFinish);
    id_ = QUuid::createUuid();
    take_ = 1;
    parts_.clear();
    restartFallback_.clear();
    pauseQueued_ = false;
    resumeQueued_ = false;
    pauseAt_.reset();
    stopAt_.reset();
    pausedAt_.reset();
    resumeAt_.reset();
    closing_.clear();
    stopRequested_ = false;
    discardRequested_ = false;
    failure_ = nullptr;
    transition(Phase::starting, Operation::open);
    return true;
}

bool RecordingSession::pause(std::chrono::nanoseconds at)
{
    if (stopOrDiscard()) return false;
    if (phase_ == Phase::pausing && resumeQueued_) {
        resumeQueued_ = false;
        return true;
    }
    // A press while the part opens is never lost: the part ends at the press, and is paused as soon as it
    // records, like a stop then.
    if ((phase_ == Phase::starting || phase_ == Phase::resuming) && task_) {
        if (pauseQueued_) return std::exchange(resumeQueued_, false);
        pauseQueued_ = true;
        pauseAt_ = at;
        pausedAt_ = at;
        if (source_) source_->endAt(at);
        return true;
    }
    if (phase_ != Phase::recording || task_) return false;
    pausedAt_ = at;
    if (source_) source_->endAt(at);
    transition(Phase::pausing, Operation::pause);
    return true;
}

bool RecordingSession::resume(std::chrono::nanoseconds at)
{
    if (stopOrDiscard()) return false;
    // The part before ends at its pause, where the next one begins at the latest.
    const auto begin = [this, at] { resumeAt_ = pausedAt_ ? std::max(at, *pausedAt_) : at; };
    // The part has ended at the pause already: the resume opens the next one after it.
    if (((phase_ == Phase::starting || phase_ == Phase::resuming) && pauseQueued_) || (phase_ == Phase::pausing && task_)) {
        if (std::exchange(resumeQueued_, true)) return false;
        begin();
        return true;
    }
    if (phase_ != Phase::paused || task_) return false;
    begin();
    transition(Phase::resuming, Operation::open);
    return true;
}

bool RecordingSession::pauseWanted() const
{
    switch (phase_.kind) {
    case Phase::Kind::starting:
    case Phase::Kind::resuming: return pauseQueued_ && !resumeQueued_;
    case Phase::Kind::pausing: return !resumeQueued_;
    case Phase::Kind::paused: return true;
    default: return false;
    }
}

bool RecordingSession::stop(std::chrono::nanoseconds at)
{
    if (isIdle() || phase_ == Phase::finishing || stopOrDiscard()) return false;
    stopRequested_ = true;
    // A part that records now is cut; one still opening is cut once it records, and told at once, as its
    // pictures may be on their way already (a take's first part records before its sound has come).
    if (phase_ == Phase::recording && !task_ && source_) source_->endAt(at);
    else stopAt_ = at;
    if ((phase_ == Phase::starting || phase_ == Phase::resuming) && task_ && source_) source_->endAt(at);
    if (delayTask_) delayTask_->cancel();
    // A replacement part being opened would otherwise start recording a take nobody keeps.
    if (openingReplacement_ && source_) {
        onLaterTurn([source = source_] { cancelSourceAlone(source); });
    }
    if (!task_) transition(Phase::finishing, Operation::nothing);
    return true;
}

void RecordingSession::cancel()
{
    if (isIdle() || discardRequested_) return;
    discardRequested_ = true;
    if (task_) task_->cancel();
    if (delayTask_) delayTask_->cancel();
    if (source_) {
        onLaterTurn([source = source_] { cancelSourceAlone(source); });
    }
    for (const std::shared_ptr<Closing>& closing : closing_) {
        onLaterTurn([source = closing->source] { cancelSourceAlone(source); });
    }
    if (!task_) run(Operation::nothing);
}

bool RecordingSession::restart(const QUuid& expectedID, int expectedTake)
{
    if (!canRestart() || id_ != expectedID || take_ != expectedTake) return false;
    transition(Phase::restarting(0), Operation::restart);
    return true;
}

// The runner

void RecordingSession::transition(Phase phase, Operation operation)
{
    phase_ = phase;
    run(operation);
    const PhaseObserver observer = changed_;
    observer(phase);
}

void RecordingSession::announce(Phase phase)
{
    phase_ = phase;
    const PhaseObserver observer = changed_;
    observer(phase);
}

void RecordingSession::run(Operation operation)
{
    auto handle = std::make_shared<CancellableTask>();
    task_ = handle;
    onLaterTurn([self = shared_from_this(), handle, operation] { self->runner(self, handle, operation); });
}

QCoro::Task<> RecordingSession::runner(std::shared_ptr<RecordingSession> self, std::shared_ptr<CancellableTask> handle,
                                       Operation operation)
{
    Q_UNUSED(self); // keeps the session alive while its operation runs
    switch (operation) {
    case Operation::nothing: break;
    case Operation::open: co_await open(true); break;
    case Operation::pause: co_await pauseTake(); break;
    case Operation::restart: co_await restartTake(); break;
    }

    // A press that came while the operation ran asks for the next one.
    // A resume pressed after such a pause waits for that pause.
    const bool pauseNext = pauseQueued_ && phase_ == Phase::recording;
    const bool resumeNext = !pauseNext && resumeQueued_ && phase_ == Phase::paused;
    pauseQueued_ = false;
    if (!pauseNext) resumeQueued_ = false;
    if (discardRequested_) {
        co_await dropSource();
        complete(Outcome::cancelled());
    } else if (stopRequested_) {
        announce(Phase::finishing);
        // A stop asked for while the part opened ends it where it was asked for.
        if (source_ && stopAt_) source_->endAt(*stopAt_);
        if (source_) {
            source_->endsTake();
            co_await close(true);
        }
        if (discardRequested_) complete(Outcome::cancelled());
        else co_await save();
    } else if (pauseNext) {
        if (source_ && pauseAt_) source_->endAt(*pauseAt_);
        transition(Phase::pausing, Operation::pause);
    } else if (resumeNext) {
        transition(Phase::resuming, Operation::open);
    }

    if (task_ == handle) task_.reset();
    handle->finish();
}

// Operations

QCoro::Task<> RecordingSession::open(bool announceRecording)
{
    std::exception_ptr error;
    try {
        if (taskCancelled() || !factory_) throw CancellationError();
        const std::shared_ptr<RecordingSegmentSource> source = factory_();
        source_ = source;
        // A part that a resume opens begins at its press.
        if (phase_ == Phase::resuming && resumeAt_) source->beginAt(*resumeAt_);
        resumeAt_.reset();
        if (pauseQueued_ && pauseAt_) source->endAt(*pauseAt_);
        // Weak both ways: a late report of a source that is no longer current changes nothing.
        source->failureHandler = [session = weak_from_this(), weakSource = std::weak_ptr(source)] {
            const auto self = session.lock();
            const auto reporter = weakSource.lock();
            if (self && reporter && self->source_ == reporter) {
                self->stop(std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch()));
            }
        };
        QCoro::Task<> starting = source->start();
        co_await starting;
        if (taskCancelled()) throw CancellationError();
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        if (announceRecording && !stopRequested_) announce(Phase::recording);
        co_return;
    }
    // The replacement take of a restart was stopped while it opened: nothing failed.
    if (!announceRecording && stopRequested_ && isSessionCancellation(error)) {
        co_await dropSource();
        co_return;
    }
    co_await failed(error);
}

QCoro::Task<> RecordingSession::pauseTake()
{
    const std::shared_ptr<RecordingSegmentSource> source = std::exchange(source_, nullptr);
    if (!source) co_return;
    source->failureHandler = nullptr;
    auto closing = std::make_shared<Closing>();
    closing->source = source;
    closing_.append(closing);
    finishAside(shared_from_this(), closing);
    if (!stopOrDiscard()) announce(Phase::paused);
}

QCoro::Task<> RecordingSession::finishAside(std::shared_ptr<RecordingSession> self, std::shared_ptr<Closing> closing)
{
    try {
        QCoro::Task<RecordingPart> finishing = closing->source->finish();
        closing->part = co_await finishing;
    } catch (...) {
        closing->error = std::current_exception();
    }
    closing->done->finish();
    self->collectClosed();
}

void RecordingSession::collectClosed()
{
    while (!closing_.isEmpty() && closing_.first()->done->isFinished()) {
        const std::shared_ptr<Closing> closing = closing_.takeFirst();
        if (closing->part) {
            keep(*closing->part);
            continue;
        }
        if (discardRequested_) continue;
        // As a part that cannot be finished at a pause: its files go, and the recording stops with what it has.
        failure_ = closing->error;
        onLaterTurn([source = closing->source] { cancelSourceAlone(source); });
        stop(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()));
    }
}

QCoro::Task<> RecordingSession::settleClosing()
{
    while (!closing_.isEmpty()) {
        const std::shared_ptr<Closing> first = closing_.first();
        if (!first->done->isFinished()) co_await first->done->ended();
        collectClosed();
    }
}

void RecordingSession::keep(const RecordingPart& part)
{
    parts_.append(part);
    // A new take has just finished its first part, so the take it replaced is no longer needed.
    if (!restartFallback_.isEmpty()) {
        const Discard discard = discardParts_;
        discard(restartFallback_);
        restartFallback_.clear();
    }
}

QCoro::Task<> RecordingSession::close(bool announcePause)
{
    co_await settleClosing();
    const std::shared_ptr<RecordingSegmentSource> source = source_;
    if (!source) co_return;
    std::optional<RecordingPart> part;
    std::exception_ptr error;
    try {
        QCoro::Task<RecordingPart> finishing = source->finish();
        part = co_await finishing;
        if (taskCancelled()) throw CancellationError();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await failed(error);
        co_return;
    }
    source->failureHandler = nullptr;
    if (source_ == source) source_.reset();
    keep(*part);
    if (announcePause && !stopRequested_) announce(Phase::paused);
}

QCoro::Task<> RecordingSession::failed(const std::exception_ptr& error)
{
    failure_ = error;
    co_await dropSource();
    stopRequested_ = true;
}

QCoro::Task<> RecordingSession::dropSource()
{
    const std::shared_ptr<RecordingSegmentSource> source = source_;
    if (!source) co_return;
    source->failureHandler = nullptr;
    QCoro::Task<> cancelling = source->cancel();
    co_await cancelling;
    if (source_ == source) source_.reset();
}

QCoro::Task<> RecordingSession::save()
{
    co_await settleClosing();
    const auto noFrames = [this] {
        return failure_ ? failure_
                        : std::make_exception_ptr(VeskError(QStringLiteral("No recording frames were saved. Please try again.")));
    };
    if (parts_.isEmpty()) {
        if (restartFallback_.isEmpty()) {
            complete(Outcome::failed(noFrames()));
            co_return;
        }
        parts_ = std::exchange(restartFallback_, {});
        failure_ = std::make_exception_ptr(VeskError(
            QStringLiteral("The new take could not be saved. Your previous take was recovered. ") + describe(failure_)));
    }
    if (!finalizer_) {
        complete(Outcome::failed(noFrames()));
        co_return;
    }

    RecordingResult result;
    std::exception_ptr error;
    try {
        const Finalizer finalize = finalizer_;
        QCoro::Task<RecordingResult> finishing = finalize(parts_);
        result = co_await finishing;
        if (taskCancelled()) throw CancellationError();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (discardRequested_ || taskCancelled()) {
            complete(Outcome::cancelled());
            co_return;
        }
        RecordingResult separate;
        for (const RecordingPart& part : parts_) separate.files.append(part.url);
        separate.warning =
            QStringLiteral("Could not join the recording. The recorded parts were preserved separately: ") + describe(error);
        complete(Outcome::saved(separate));
        co_return;
    }
    if (failure_) {
        const QString early = QStringLiteral("The recording stopped early: ") + describe(failure_);
        result.warning = result.warning ? *result.warning + QLatin1Char(' ') + early : early;
    }
    complete(Outcome::saved(result));
}

void RecordingSession::complete(const Outcome& outcome)
{
    if (source_) source_->failureHandler = nullptr;
    source_.reset();
    factory_ = nullptr;
    finalizer_ = nullptr;
    parts_.clear();
    restartFallback_.clear();
    if (delayTask_) delayTask_->cancel();
    delayTask_.reset();
    openingReplacement_ = false;
    pauseQueued_ = false;
    resumeQueued_ = false;
    pauseAt_.reset();
    stopAt_.reset();
    pausedAt_.reset();
    resumeAt_.reset();
    closing_.clear();
    discardParts_ = [](const QList<RecordingPart>&) {};
    announce(Phase::idle);
    // Nothing of the finished recording reaches its observers after this.
    const OutcomeObserver observer = std::exchange(completed_, [](const Outcome&) {});
    changed_ = [](Phase) {};
    observer(outcome);
}

// Restarting a take

QCoro::Task<> RecordingSession::restartTake()
{
    // The running part is finished and kept; no phase is reported.
    co_await close(false);
    if (stopOrDiscard()) co_return;

    for (int count = 3; count >= 1; --count) {
        announce(Phase::restarting(count));
        if (stopOrDiscard()) co_return;
        auto step = std::make_shared<CancellableTask>();
        auto stepError = std::make_shared<std::exception_ptr>();
        delayTask_ = step;
        runRestartStep(restartDelay_, step, stepError);
        co_await step->ended();
        // A step cut short by a stop or cancel is no failure.
        if (*stepError && !stopOrDiscard()) co_await failed(*stepError);
        if (delayTask_ == step) delayTask_.reset();
        if (stopOrDiscard()) co_return;
    }

    announce(Phase::restarting(0));
    if (stopOrDiscard()) co_return;
    openingReplacement_ = true;
    co_await open(false);
    openingReplacement_ = false;
    // The old take is still in the parts, so a stop saves it.
    if (stopOrDiscard()) {
        co_await dropSource();
        co_return;
    }
    restartFallback_ = std::exchange(parts_, {});
    ++take_;
    announce(Phase::recording);
}

} // namespace vesk
