/*
 * Appends each scroll request to a list in call order; when told to fail, throws before recording
 * anything.
 */
#include "support/FakeScrollPoster.h"

#include "platform/PlatformError.h"

namespace vesk::test {

bool FakeScrollPoster::scroll(QPoint rootPixel, quint32 window, Direction direction, int notches)
{
    if (fails) throw PlatformError(QStringLiteral("Could not post a scroll event."));
    scrolls.append({rootPixel, window, direction, notches});
    return true;
}

} // namespace vesk::test
