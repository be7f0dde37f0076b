#pragma once

namespace vesk {

// Whether automatic scrolling runs, is off (manual scrolling), or was paused and why.
struct ScrollAutomationStatus {
    enum class Kind { paused, manual, running };
    enum class Reason {
        user,        // the user paused it
        alignment,   // frames stopped matching
        noMovement,  // steps never moved the content
        endDetected, // steps stopped moving the content after it had moved
        unavailable, // no target window, a step failed, or frames were paused after a failure
    };

    Kind kind = Kind::manual;
    Reason reason = Reason::user; // meaningful only when paused

    static ScrollAutomationStatus paused(Reason why) { return {Kind::paused, why}; }
    static ScrollAutomationStatus manual() { return {Kind::manual}; }
    static ScrollAutomationStatus running() { return {Kind::running}; }

    bool operator==(const ScrollAutomationStatus& other) const
    {
        return kind == other.kind && (kind != Kind::paused || reason == other.reason);
    }
};

} // namespace vesk
