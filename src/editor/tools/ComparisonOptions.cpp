/*
 * Makes a chosen delay and size usable for writing the GIF, whatever number the delay field holds.
 */
#include "editor/tools/ComparisonOptions.h"

#include <algorithm>
#include <cmath>

namespace vesk {

double ComparisonOptions::frameDelay() const
{
    if (!std::isfinite(secondsPerFrame)) return 1.0;
    if (secondsPerFrame < 0.25) return 0.25;
    return std::round(std::min(secondsPerFrame, 3.0) * 100) / 100;
}

QSize ComparisonOptions::dimensions(const QSize& frame) const
{
    const double longest = std::max(frame.width(), frame.height());
    // A 3200 × 1000 frame at medium gives 1600 / 3200 = 0.5, so 1600 × 500.
    const double s = longest > 0 ? std::min(longestSide(size) / longest, 1.0) : 1.0;
    return QSize(std::max(int(std::round(s * frame.width())), 1), std::max(int(std::round(s * frame.height())), 1));
}

} // namespace vesk
