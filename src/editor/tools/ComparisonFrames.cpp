/*
 * Holds a pair of pictures whose sizes are checked once, on construction.
 */
#include "editor/tools/ComparisonFrames.h"

#include "library/VeskError.h"

#include <utility>

namespace vesk {

ComparisonFrames::ComparisonFrames(QImage before, QImage after)
    : before_(std::move(before))
    , after_(std::move(after))
{
    // Equal sizes make measuring the first enough; 2560 passes, 2561 throws.
    if (before_.size() != after_.size() || before_.width() > maximumSide || before_.height() > maximumSide) {
        throw VeskError(QStringLiteral("Comparison frames must have matching sizes up to 2,560 pixels."));
    }
}

} // namespace vesk
