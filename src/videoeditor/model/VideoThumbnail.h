#pragma once

#include <QImage>
#include <QtGlobal>

namespace vesk {

// One small frame of the filmstrip.
struct VideoThumbnail {
    // Position in the strip, from 0.
    qint64 id = 0;
    // Source time of the frame actually decoded, in seconds.
    double time = 0;
    // At most 160 pixels on its longer side, turned upright.
    QImage image;

    bool operator==(const VideoThumbnail&) const = default;
};

} // namespace vesk
