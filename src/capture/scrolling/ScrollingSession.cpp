/*
 * Runs one scrolling capture at a time as a coroutine that takes frames, joins them and reports a
 * single outcome. start queues run on the event loop; run prepares the source, then repeats frame,
 * append, optional scroll step and wait. The other methods steer it between suspensions by
 * changing the phase, the pause flag and the automation policy, which run reads again on its next
 * pass. Every exit from the loop leads to the same clean-up, which returns the session to idle
 * before the finish handler is called.
 */
#include "capture/scrolling/ScrollingSession.h"

#include "capture/CaptureController.h"
#include "library/CancellationError.h"
#include "library/VeskError.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <utility>

namespace vesk {

namespace {

// Calling an empty std::function throws, so missing handlers become ones that do nothing and the
// call sites need no checks.
template<typename... Args>
std::function<void(Args...)> handlerOrNothing(std::function<void(Args...)> handler)
{
    if (handler) return handler;
    return [](Args...) {};
}

} // namespace

ScrollingSession::ScrollingSession(std::chrono::milliseconds interval)
    : interval_(interval)
{
    closeSelection = [] {
        if (RegionSelector* selector = CaptureController::shared().selector) selector->finish(std::nullopt);
    };
}

// Accepts a source only when idle; a refused start leaves the running capture and its handlers
// untouched.
bool ScrollingSession::start(std::shared_ptr<ScrollingFrameSource> source, ScrollAxis axis, Handlers handlers)
{
    if (phase_ != Phase::idle) return false;
    phase_ = Phase::preparing;
    // Copied, not moved, because the queued call below still needs the pointer.
    source_ = source;
    saveRequested_ = false;
    automation_.reset();
    framesPaused_ = false;
    automationChanged_ = handlerOrNothing(std::move(handlers.onAutomation));
    pauseChanged_ = handlerOrNothing(std::move(handlers.onPause));
    task_ = std::make_shared<CancellableTask>();
    // The loop begins on a later turn, so the caller has taken in the start before any callback arrives.
    QTimer::singleShot(0, task_.get(), [this, task = task_, source = std::move(source), axis,
                                        onStart = handlerOrNothing(std::move(handlers.onStart)),
                                        onUpdate = handlerOrNothing(std::move(handlers.onUpdate)),
                                        onFinish = handlerOrNothing(std::move(handlers.onFinish))] {
        // run takes the pointers and handlers by value, so they live in its coroutine frame after
        // this lambda is gone.
        run(task, source, axis, onStart, onUpdate, onFinish);
    });
    return true;
}

// Returns false when there is nothing to end or an end is already under way, so the first choice
// between save and cancel stands.
bool ScrollingSession::finish(bool save)
{
    if (phase_ == Phase::idle || phase_ == Phase::finishing) return false;
    // Before capturing there is no frame to save, so Done during preparation acts as Cancel.
    saveRequested_ = save && phase_ == Phase::capturing;
    phase_ = Phase::finishing;
    // A save does not cancel the task: the loop sees the finishing phase and completes the image
    // itself.
    if (saveRequested_) return true;
    if (task_) task_->cancel();
    // prepare may be waiting for the user to choose a region, and closing the selection lets it
    // return.
    if (source_) closeSelection();
    return true;
}

bool ScrollingSession::setAutomatic(bool on)
{
    if (phase_ != Phase::capturing) return false;
    if (!on) {
        stopAutomation(ScrollAutomationStatus::paused(ScrollAutomationStatus::Reason::user));
        return true;
    }
    if (!source_ || !source_->canAdvance()) {
        stopAutomation(ScrollAutomationStatus::paused(ScrollAutomationStatus::Reason::unavailable));
        return false;
    }
    // A fresh policy each time, so nothing learned before a pause carries over.
    automation_ = AutomaticScrollPolicy{};
    automationChanged_(ScrollAutomationStatus::running());
    return true;
}

// Clears the pause only. Automation was switched off by the failure and needs its own call to
// setAutomatic.
void ScrollingSession::resumeFrames()
{
    if (phase_ != Phase::capturing) return;
    framesPaused_ = false;
    pauseChanged_(std::nullopt);
}

// The policy is dropped before the handler runs, so a handler that switches automation on again is
// not undone.
void ScrollingSession::stopAutomation(ScrollAutomationStatus status)
{
    automation_.reset();
    automationChanged_(status);
}

// Checks for cancellation first, because a signal sent before the wait began would be missed. The
// caller must keep the task alive until this returns.
QCoro::Task<> ScrollingSession::wait(CancellableTask& task)
{
    // Ends early when the capture is cancelled.
    if (!task.isCancelled()) co_await qCoro(&task, &CancellableTask::cancelRequested, interval_);
}

// Needs automation_ to hold a policy, which run checks before calling.
void ScrollingSession::applyAutomation(const ScrollAccumulator::Update& update)
{
    const AutomaticScrollPolicy::Action action = automation_->apply(update);
    switch (action.kind) {
    case AutomaticScrollPolicy::Action::Kind::none:
        break;
    case AutomaticScrollPolicy::Action::Kind::pause:
        stopAutomation(ScrollAutomationStatus::paused(action.reason));
        break;
    case AutomaticScrollPolicy::Action::Kind::step:
        // A failed step does not end the capture: frames pause with the error as the reason, and
        // what was joined stays available for Done.
        try {
            source_->advance();
        } catch (const std::exception& error) {
            automation_.reset();
            framesPaused_ = true;
            automationChanged_(ScrollAutomationStatus::paused(ScrollAutomationStatus::Reason::unavailable));
            pauseChanged_(describe(error));
        }
        break;
    }
}

QCoro::Task<> ScrollingSession::run(std::shared_ptr<CancellableTask> task, std::shared_ptr<ScrollingFrameSource> source,
                                    ScrollAxis axis, std::function<void()> onStart,
                                    std::function<void(ScrollAccumulator::Update, QSize)> onUpdate,
                                    std::function<void(Outcome)> onFinish)
{
    Outcome outcome;
    const auto fail = [&](const std::exception& error) {
        // An error that follows a cancel is treated as part of the cancel, so the user sees no
        // failure for something they ended.
        const bool cancelled = task->isCancelled() || dynamic_cast<const CancellationError*>(&error);
        outcome = cancelled ? Outcome{} : Outcome{Outcome::Kind::failed, {}, describe(error)};
    };
    try {
        ScrollAccumulator accumulator(axis);
        // Catches a cancel that came between start and this turn. The source is not prepared then,
        // but its cleanup still runs below.
        if (task->isCancelled()) throw CancellationError();
        co_await source->prepare();
        // Cancel or Done during preparation: the source may still have finished its set-up.
        if (task->isCancelled()) throw CancellationError();
        // Set before onStart, because setAutomatic and resumeFrames refuse to work in any other
        // phase.
        phase_ = Phase::capturing;
        onStart();

        const auto joinedSomething = [&] { return accumulator.width() > 0 && accumulator.height() > 0; };
        // Tells whether a failed frame may pause the capture. It is false until something is
        // joined, so an error on the first frame ends the capture.
        bool keepGoing = false;
        bool join = false;
        bool lastLook = false; // Done came between frames: what was scrolled to since the last one is taken too
        int settlingLooks = 3;
        while (!join) {
            if (phase_ == Phase::finishing) {
                if (!saveRequested_) throw CancellationError();
                // With nothing joined yet, the pass goes on to take a frame. A pending last look
                // skips this block once, and std::exchange clears it so that it cannot repeat.
                if (joinedSomething() && !std::exchange(lastLook, false)) {
                    // The last strip is joined once a later frame shows it again: one taken while the view
                    // redrew would otherwise be saved with a stale band.
                    if (accumulator.settled() || framesPaused_ || settlingLooks == 0) {
                        if (!accumulator.settled()) {
                            // The update is sent because dropping the strip may shrink the image,
                            // so the listener gets the size that will be saved.
                            accumulator.dropUnsettled();
                            onUpdate(ScrollAccumulator::Update::unmatched(), accumulator.size());
                        }
                        join = true;
                        continue;
                    }
                    // The count goes 3, 2, 1, 0, with a wait and another frame after each step
                    // down. If the strip is still unsettled on the next pass, it is dropped.
                    --settlingLooks;
                    co_await wait(*task);
                    if (task->isCancelled()) throw CancellationError();
                }
                keepGoing = keepGoing && joinedSomething();
            }
            // Polls once per interval until frames resume. Cancel ends the wait early, and the
            // finishing check at the top of the loop then throws.
            if (framesPaused_) {
                co_await wait(*task);
                continue;
            }

            QImage frame;
            try {
                frame = co_await source->nextFrame();
            } catch (const std::exception& error) {
                if (!keepGoing) throw;
                // Frames already joined are kept: capture pauses until the controls resume it or Done.
                framesPaused_ = true;
                stopAutomation(ScrollAutomationStatus::paused(ScrollAutomationStatus::Reason::unavailable));
                pauseChanged_(describe(error));
                keepGoing = phase_ != Phase::finishing;
                continue;
            }
            if (task->isCancelled()) throw CancellationError();

            // finish can be called while append is suspended, so the phase is noted first to tell
            // whether Done arrived during the matching.
            const bool finishingBefore = phase_ == Phase::finishing;
            const ScrollAccumulator::Update update = co_await accumulator.append(frame);
            frame = QImage();
            const QSize size = accumulator.size();
            // Reaching the limit with an image in hand acts like Done, and the next pass saves
            // what fits. With nothing joined it is an error.
            if (update.kind == ScrollAccumulator::Update::Kind::limit) {
                if (!joinedSomething()) throw VeskError(QStringLiteral("That capture is too large. Choose a smaller area."));
                finish(true);
            }
            onUpdate(update, size);
            // The step comes after the frame is joined and before the wait, which gives the target
            // time to scroll before the next frame.
            if (phase_ == Phase::capturing && automation_) applyAutomation(update);
            if (phase_ == Phase::finishing) {
                // Done came while this frame was matched, which a busy machine can make long: the view may
                // have moved since it was taken, so one more is taken. Not after the first frame, which
                // is saved alone.
                lastLook = !finishingBefore && update.kind != ScrollAccumulator::Update::Kind::first
                           && update.kind != ScrollAccumulator::Update::Kind::limit && !framesPaused_;
                continue;
            }
            co_await wait(*task);
            if (task->isCancelled()) throw CancellationError();
            keepGoing = joinedSomething() || update.kind == ScrollAccumulator::Update::Kind::limit;
            // Done during the wait gets one more frame, since the view may have moved since the
            // last one.
            lastLook = phase_ == Phase::finishing && !framesPaused_;
        }

        QImage joined = co_await accumulator.finish();
        if (task->isCancelled()) throw CancellationError();
        outcome = Outcome{Outcome::Kind::saved, std::move(joined), {}};
    } catch (const std::exception& error) {
        fail(error);
    }

    // Saved, cancelled and failed captures all pass here. The parameters source and task keep both
    // objects alive after the members are reset.
    source->cleanup();
    source_.reset();
    task_.reset();
    phase_ = Phase::idle;
    automation_.reset();
    framesPaused_ = false;
    // Replacing the handlers also releases whatever they captured.
    automationChanged_ = [](ScrollAutomationStatus) {};
    pauseChanged_ = [](std::optional<QString>) {};
    task->finish();
    // Called last, with the session idle again, so the handler may start a new capture at once.
    onFinish(std::move(outcome));
}

} // namespace vesk
