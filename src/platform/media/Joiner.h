#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace vesk::media {

// Joins recorded parts into one MP4: every part's first video track copied back to back at exact offsets (each
// part's whole video range; a last picture shorter than half a frame gives way to the one before it), and one
// sound track per source track position found in any part, each part's sound cut to its video range and kept at
// its offset from the video. The sound is decoded and encoded again as one run, so it has no seam where parts
// meet; sound from two or more sources is also mixed into a first track, named Asset::mixName(), for players
// that play only one. Parts must share their picture size, orientation and video codec set-up. The parts are
// only read; the output must not exist yet and is removed again when the join fails or is cancelled.
// `checkCancelled` runs before every packet and may throw to stop the join. Refusals are thrown as
// PlatformError carrying the sentence for the user.
class Joiner {
public:
    static void join(const QStringList& parts, const QString& output, const std::function<void()>& checkCancelled = {});
};

} // namespace vesk::media
