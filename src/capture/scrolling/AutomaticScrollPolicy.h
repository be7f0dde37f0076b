#pragma once

#include "capture/scrolling/ScrollAccumulator.h"
#include "capture/scrolling/ScrollAutomationStatus.h"

namespace vesk {

// Decides from what each frame did when automatic scrolling posts its next step and when it gives up: a
// step after the first quiet frame, then one after every four quiet frames; a pause after four unmatched
// frames in a row, or after three steps in a row that moved nothing.
struct AutomaticScrollPolicy {
    struct Action {
        enum class Kind { none, step, pause };
        Kind kind = Kind::none;
        ScrollAutomationStatus::Reason reason = ScrollAutomationStatus::Reason::user; // for a pause

        bool operator==(const Action&) const = default;
    };

    // Records the frame's update and says what to do; the new counts are stored before the action is taken.
    Action apply(const ScrollAccumulator::Update& update);

    bool started = false;    // a step was posted, or content moved, since automation was switched on
    int quietFrames = 0;     // first or unchanged frames in a row since the last step
    int unmatchedFrames = 0; // unmatched frames in a row
    bool movedThisStep = false;
    bool everMoved = false;
    int stillAttempts = 0; // steps in a row after which nothing moved
};

} // namespace vesk
