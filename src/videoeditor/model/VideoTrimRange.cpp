/*
 * Starts a trim range at the full duration and refuses lengths it cannot work with.
 */
#include "videoeditor/model/VideoTrimRange.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

VideoTrimRange::VideoTrimRange(double duration, double frameRate)
    : end(duration)
    , duration_(duration)
    , frameRate_(std::isfinite(frameRate) && frameRate > 0 ? std::min(frameRate, 240.0) : 30.0)
{
    // NaN fails both comparisons, so the negated test throws for it too.
    if (!(duration > 0 && duration < 1e9)) throw VeskError(noDurationSentence());
}

QString VideoTrimRange::noDurationSentence()
{
    return QStringLiteral("This recording has no readable duration.");
}

} // namespace vesk
