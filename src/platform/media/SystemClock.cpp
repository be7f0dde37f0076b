/*
 * Truncates the steady clock's count to whole microseconds; only differences between readings mean
 * anything.
 */
#include "platform/media/SystemClock.h"

#include <chrono>

namespace vesk::media {

Time SystemClock::now() const
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return Time(std::chrono::duration_cast<std::chrono::microseconds>(since).count(), 1000000);
}

} // namespace vesk::media
