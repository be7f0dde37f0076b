/*
 * Holds a selection on a recording's timeline and turns typed timecodes into bounds on the frame
 * grid. Both bounds pass parsing, range checks and snapping before either is stored, so a refused
 * edit changes nothing.
 */
#include "recording/edit/VideoTrimRange.h"

#include "library/VeskError.h"
#include "recording/edit/VideoTimecode.h"

#include <algorithm>
#include <cmath>

namespace vesk {

VideoTrimRange::VideoTrimRange(double duration, double frameRate)
    : end(duration)
    , duration_(duration)
    , frameRate_(std::isfinite(frameRate) && frameRate > 0 ? std::min(frameRate, 240.0) : 30.0)
{
    // Written as a negated condition so that NaN, which fails both comparisons, throws as well.
    if (!(duration > 0 && duration < 1e9)) throw VeskError(noDurationSentence());
}

namespace {
// Typed ends this close to the duration mean the duration: its timecode is rounded to the millisecond.
constexpr double trimTextTolerance = 0.000501;
} // namespace

bool VideoTrimRange::setTextRange(const QString& startText, const QString& endText)
{
    const std::optional<double> typedStart = VideoTimecode::parse(startText);
    if (!typedStart) return false;
    const std::optional<double> typedEnd = VideoTimecode::parse(endText);
    if (!typedEnd || *typedStart < 0) return false;
    if (*typedEnd > duration_ + trimTextTolerance || *typedStart >= *typedEnd) return false;
    const double newStart = snapped(*typedStart);
    const double newEnd = snapped(*typedEnd);
    // Different typed times can land on one frame: at 30 frames per second 1.00 and 1.01 both snap
    // to 1.0 and are refused. The small allowance absorbs floating-point error.
    if (newEnd - newStart < std::min(1 / frameRate_, duration_) - 0.000001) return false;
    start = newStart;
    end = newEnd;
    return true;
}

double VideoTrimRange::snapped(double time) const
{
    if (time <= 0) return 0;
    if (std::abs(time - duration_) <= trimTextTolerance) return duration_;
    return std::clamp(std::round(time * frameRate_) / frameRate_, 0.0, duration_);
}

QString VideoTrimRange::noDurationSentence()
{
    return QStringLiteral("This recording has no readable duration.");
}

} // namespace vesk
