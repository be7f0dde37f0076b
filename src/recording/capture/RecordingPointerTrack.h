#pragma once

#include <QByteArray>

namespace vesk {

// The recorded cursor of one video. Until the cursor recorder brings its decoded form, the track is the
// content of the cursor file as read, which the library passes on unchanged.
struct RecordingPointerTrack {
    QByteArray encoded;
};

} // namespace vesk
