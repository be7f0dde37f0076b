#pragma once

#include "capture/FrozenDisplay.h"

#include <QList>

namespace vesk {

// The display layout: read now, and compared to detect a change.
class FrozenDisplayLayout {
public:
    // The displays now attached, in the order of the system's screen list. Throws VeskError "A display is no
    // longer available. Try again." for a display without an id, and FrozenDisplay's error.
    static QList<FrozenDisplay> current();

    // Same count and every display of a found in b (order does not matter).
    static bool matches(const QList<FrozenDisplay>& a, const QList<FrozenDisplay>& b);
};

} // namespace vesk
