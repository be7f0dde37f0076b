/*
 * Builds a list of checked displays from the platform's current list and tells whether two such
 * lists describe the same setup, so a caller can keep one and compare it with a later reading.
 */
#include "capture/FrozenDisplayLayout.h"

#include "library/VeskError.h"
#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"

#include <algorithm>

namespace vesk {

QList<FrozenDisplay> FrozenDisplayLayout::current()
{
    QList<FrozenDisplay> layout;
    for (const ScreenDisplay& display : Platform::displayList().displays()) {
        if (display.id == 0) throw VeskError(QStringLiteral("A display is no longer available. Try again."));
        layout.append(FrozenDisplay(display.id, display.frame, display.scale));
    }
    return layout;
}

bool FrozenDisplayLayout::matches(const QList<FrozenDisplay>& a, const QList<FrozenDisplay>& b)
{
    if (a.size() != b.size()) return false;
    // One direction is enough when the counts match and the ids in a are unique; contains compares
    // exactly through FrozenDisplay's operator.
    return std::all_of(a.cbegin(), a.cend(), [&](const FrozenDisplay& display) { return b.contains(display); });
}

} // namespace vesk
