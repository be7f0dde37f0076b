#pragma once

#include <QMutex>

#include <optional>

namespace vesk {

// Remembers when a recorded part's first complete screen frame was presented, in host-clock seconds (the
// monotonic clock the camera and the cursor sampler stamp with). Frames arrive on the screen stream's
// thread; the time is read from any thread.
class ScreenRecordingClock {
public:
    // A frame the stream delivered; only the first one counts.
    void frameDelivered(double hostSeconds);

    std::optional<double> firstFrameTime() const;

private:
    mutable QMutex lock_;
    std::optional<double> first_;
};

} // namespace vesk
