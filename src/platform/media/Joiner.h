#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vesk::media {

// Joins recorded parts into one MP4 without re-encoding: every part's first video track back to back at
// exact offsets (each part's whole video range), and one sound track per track position found in any part,
// each part's sound cut to its video range and kept at its offset from the video. Parts must share their
// picture size, orientation and codec set-up. The parts are only read; the output must not exist yet and
// is removed again when the join fails or is cancelled. `checkCancelled` runs before every packet and
// may throw to stop the join. Refusals are thrown as PlatformError carrying the sentence for the user.
class Joiner {
public:
    static void join(const QStringList& parts, const QString& output, const std::function<void()>& checkCancelled = {});
};

} // namespace vesk::media
