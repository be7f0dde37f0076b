/*
 * Turns the outcome of each frame into one order: do nothing, post a step, or pause with a reason.
 * The counters carry over between calls, so frames must be applied in order.
 */
#include "capture/scrolling/AutomaticScrollPolicy.h"

namespace vesk {

namespace {

constexpr int quietFramesPerStep = 4;
constexpr int unmatchedFramesToPause = 4;
constexpr int stillStepsToPause = 3;

AutomaticScrollPolicy::Action stepAction()
{
    return {AutomaticScrollPolicy::Action::Kind::step};
}

AutomaticScrollPolicy::Action pauseAction(ScrollAutomationStatus::Reason reason)
{
    return {AutomaticScrollPolicy::Action::Kind::pause, reason};
}

} // namespace

AutomaticScrollPolicy::Action AutomaticScrollPolicy::apply(const ScrollAccumulator::Update& update)
{
    using Kind = ScrollAccumulator::Update::Kind;
    switch (update.kind) {
    case Kind::appended:
        // Movement before any step also counts as a start, so the next step waits for four quiet
        // frames.
        started = true;
        movedThisStep = true;
        everMoved = true;
        quietFrames = 0;
        unmatchedFrames = 0;
        return {};
    case Kind::limit:
        return {};
    case Kind::unmatched:
        ++unmatchedFrames;
        quietFrames = 0;
        if (unmatchedFrames < unmatchedFramesToPause) return {};
        // The count stays at its limit, so another unmatched frame pauses again at once.
        return pauseAction(ScrollAutomationStatus::Reason::alignment);
    case Kind::first:
    case Kind::unchanged:
        unmatchedFrames = 0;
        if (!started) {
            started = true;
            return stepAction();
        }
        if (++quietFrames < quietFramesPerStep) return {};
        quietFrames = 0;
        if (movedThisStep) {
            movedThisStep = false;
            stillAttempts = 0;
            return stepAction();
        }
        // If nothing ever moves, quiet frames 4 and 8 after the first step each bring another
        // step, and frame 12 makes this 3 and pauses.
        if (++stillAttempts >= stillStepsToPause) {
            return pauseAction(everMoved ? ScrollAutomationStatus::Reason::endDetected
                                         : ScrollAutomationStatus::Reason::noMovement);
        }
        return stepAction();
    }
    return {};
}

} // namespace vesk
