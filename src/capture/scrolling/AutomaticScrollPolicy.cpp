#include "capture/scrolling/AutomaticScrollPolicy.h"

namespace vesk {

namespace {

using Action = AutomaticScrollPolicy::Action;
using Reason = ScrollAutomationStatus::Reason;

constexpr int quietFramesPerStep = 4;
constexpr int unmatchedFramesToPause = 4;
constexpr int stillStepsToPause = 3;

Action step()
{
    return {Action::Kind::step};
}

Action pause(Reason reason)
{
    return {Action::Kind::pause, reason};
}

} // namespace

AutomaticScrollPolicy::Action AutomaticScrollPolicy::apply(const ScrollAccumulator::Update& update)
{
    using Kind = ScrollAccumulator::Update::Kind;
    switch (update.kind) {
    case Kind::appended:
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
        return unmatchedFrames >= unmatchedFramesToPause ? pause(Reason::alignment) : Action{};
    case Kind::first:
    case Kind::unchanged:
        unmatchedFrames = 0;
        if (!started) {
            started = true;
            return step();
        }
        if (++quietFrames < quietFramesPerStep) return {};
        quietFrames = 0;
        if (movedThisStep) {
            movedThisStep = false;
            stillAttempts = 0;
            return step();
        }
        if (++stillAttempts >= stillStepsToPause) return pause(everMoved ? Reason::endDetected : Reason::noMovement);
        return step();
    }
    return {};
}

} // namespace vesk
