/*
 * Keeps the first finite frame time under a mutex; non-finite times are dropped and later frames
 * change nothing.
 */
#include "recording/capture/ScreenRecordingClock.h"

#include <cmath>

namespace vesk {

void ScreenRecordingClock::frameDelivered(double hostSeconds)
{
    if (!std::isfinite(hostSeconds)) return;
    QMutexLocker guard(&lock_);
    if (!first_) first_ = hostSeconds;
}

std::optional<double> ScreenRecordingClock::firstFrameTime() const
{
    QMutexLocker guard(&lock_);
    return first_;
}

} // namespace vesk
