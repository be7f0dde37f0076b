/*
 * Checks and intersects stretches of media time; ranges that only touch, such as [0, 1) and [1,
 * 2), give a valid overlap of zero length at 1.
 */
#include "platform/media/TimeRange.h"

namespace vesk::media {

bool TimeRange::isValid() const
{
    return start.isNumeric() && duration.isNumeric() && duration >= Time::zero();
}

TimeRange TimeRange::intersection(const TimeRange& other) const
{
    if (!isValid() || !other.isValid()) return {};
    const Time from = max(start, other.start);
    const Time to = min(end(), other.end());
    if (to < from) return {};
    return fromStartEnd(from, to);
}

} // namespace vesk::media
