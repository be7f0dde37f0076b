#pragma once

#include "platform/media/Time.h"

namespace vesk::media {

// A stretch of media time from `start` lasting `duration`; the end is excluded.
struct TimeRange {
    Time start;
    Time duration;

    static TimeRange fromStartEnd(const Time& start, const Time& end) { return {start, end - start}; }

    Time end() const { return start + duration; }
    // Both times numeric and the duration not negative.
    bool isValid() const;
    bool isEmpty() const { return !isValid() || duration == Time::zero(); }
    // The overlap of two valid ranges; invalid when either is invalid or they do not meet.
    TimeRange intersection(const TimeRange& other) const;
    bool contains(const Time& time) const { return isValid() && time >= start && time < end(); }

    bool operator==(const TimeRange&) const = default;
};

} // namespace vesk::media
