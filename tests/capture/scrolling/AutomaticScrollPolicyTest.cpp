#include "capture/scrolling/AutomaticScrollPolicy.h"

#include <gtest/gtest.h>

#include <string>

using namespace vesk;
using Update = ScrollAccumulator::Update;
using Action = AutomaticScrollPolicy::Action;
using Reason = ScrollAutomationStatus::Reason;

namespace {

// One letter a frame: f first, u unchanged, a appended, x unmatched, l limit. The answer: one letter an
// action: . none, s step, and for a pause A alignment, N no movement, E end detected.
std::string policyActions(const std::string& frames)
{
    AutomaticScrollPolicy policy;
    std::string actions;
    for (const char frame : frames) {
        const Update update = frame == 'f'   ? Update::first()
                              : frame == 'u' ? Update::unchanged()
                              : frame == 'a' ? Update::appended(1000)
                              : frame == 'x' ? Update::unmatched()
                                             : Update::limit();
        const Action action = policy.apply(update);
        switch (action.kind) {
        case Action::Kind::none: actions += '.'; break;
        case Action::Kind::step: actions += 's'; break;
        case Action::Kind::pause:
            actions += action.reason == Reason::alignment     ? 'A'
                       : action.reason == Reason::noMovement ? 'N'
                       : action.reason == Reason::endDetected ? 'E'
                                                               : '?';
            break;
        }
    }
    return actions;
}

} // namespace

TEST(AutomaticScrollPolicy, StepsPausesAndTheirCounts)
{
    struct Case {
        const char* frames;
        const char* actions;
    };
    const Case cases[] = {
        // A view that never moves: three steps, then no movement.
        {"fuuuuuuuuuuuu", "s...s...s...N"},
        // Moving content: a step after every four quiet frames that follow a move.
        {"fauuuuauuuu", "s....s....s"},
        // It moved, then stopped: three still steps end it.
        {"fauuuuuuuuuuuuuuuu", "s....s...s...s...E"},
        // Four unmatched frames in a row; an unchanged frame between them restarts the count.
        {"fxxxx", "s...A"},
        {"fxxxuxxxx", "s.......A"},
        // The limit changes nothing; a move keeps the unmatched count from reaching four.
        {"fllxxxaxxxx", "s.........A"},
    };
    for (const Case& c : cases) EXPECT_EQ(policyActions(c.frames), c.actions) << c.frames;
}
