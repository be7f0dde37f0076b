#pragma once

#include "platform/media/Time.h"

#include <QString>

#include <vector>

namespace vesk::media {

// Copies the video and sound packets of an MP4, unchanged, into a new regular MP4 at `target` (its index in
// one piece, edit lists where a track starts late): how a fragmented movie becomes one that every reader
// seeks in. With `cutOff`, the movie may end mid-write because its writer was killed: copying stops before
// the first packet that is damaged or missing. The target appears only when complete (OutputFile).
// Throws PlatformError, also when not one picture could be copied.
class Remuxer {
public:
    struct Options {
        bool cutOff = false;
        // The index at the front of the file.
        bool fastStart = false;
        // Where each stream of the input ends, by index: later packets are left out and the last one is cut
        // there. Empty, or an invalid time, keeps the stream as stored.
        std::vector<Time> ends;
    };
    // Returns the number of pictures copied.
    static qint64 remux(const QString& input, const QString& target, Options options);
};

} // namespace vesk::media
