#pragma once

#include "platform/media/Time.h"
#include "platform/media/TimeRange.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vesk::media {

// Joins recorded parts into one MP4 by copying their packets, nothing decoded or encoded: every part's first
// video track back to back at exact offsets (each part's whole video range; a last picture shorter than half a
// frame gives way to the one before it), and its sound. The sound is either the take's, recorded apart from the
// pictures as one run (every track of that file, named as there, from `Sound::start` in it on, so it has no seam
// where the parts meet), or else one track per sound track position found in any part, each part's sound cut to
// its video range and kept at its offset from the video. All of it ends with the pictures. Parts must share
// their picture size, orientation and video codec set-up, and sound of one position its codec set-up. The parts
// are only read; the output must not exist yet and is removed again when the join fails or is cancelled.
// `checkCancelled` runs before every packet and may throw to stop the join. Refusals are thrown as
// PlatformError carrying the sentence for the user.
class Joiner {
public:
    struct Sound {
        QString path;
        // Where in the file the first part's first picture lies; before its start when negative, the sound
        // beginning that much into the joined movie.
        Time start = Time::zero();
    };

    // Returns the video range of each part that was joined, in order.
    static std::vector<TimeRange> join(const QStringList& parts, const QString& output,
                                       const std::optional<Sound>& sound = std::nullopt,
                                       const std::function<void()>& checkCancelled = {});
};

} // namespace vesk::media
