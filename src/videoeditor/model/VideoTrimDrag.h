#pragma once

namespace vesk {

// One drag of a trim handle in the filmstrip: which bound it moves, and that bound's time when it began.
struct VideoTrimDrag {
    bool start = true;
    double value = 0;

    bool operator==(const VideoTrimDrag&) const = default;
};

} // namespace vesk
