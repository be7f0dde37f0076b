#pragma once

#include "recording/edit/RecordingEditSegment.h"

#include <QUuid>

#include <limits>

namespace vesk::test {

inline constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
inline constexpr double infinity = std::numeric_limits<double>::infinity();

// A kept clip of source seconds with a fresh id.
inline RecordingEditSegment kept(double start, double end)
{
    return {QUuid::createUuid(), start, end};
}

} // namespace vesk::test
