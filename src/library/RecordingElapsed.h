#pragma once

#include <optional>

namespace vesk {

// The running time of the current take: the monotonic clock reading (seconds) when the current run began,
// absent while paused or stopped, plus the seconds of the take's earlier runs.
struct RecordingElapsed {
    std::optional<double> started;
    double accumulated = 0;

    bool operator==(const RecordingElapsed&) const = default;
};

} // namespace vesk
