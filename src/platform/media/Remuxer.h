#pragma once

#include <QString>

namespace vesk::media {

// Copies the video and sound packets of an MP4, unchanged, into a new regular MP4 at `target` (its index in
// one piece, edit lists where a track starts late): how the fragments a killed writer left become a movie that
// every reader seeks in; sound tracks keep their names. The input may end mid-write: copying stops before the
// first packet that is damaged or missing. The target appears only when complete (OutputFile). Throws
// PlatformError, also when not one packet could be copied.
class Remuxer {
public:
    // Returns the number of pictures copied.
    static qint64 remux(const QString& input, const QString& target);
    // Whether a file written in fragments holds at least one whole fragment: what a writer killed before its
    // first one leaves (nothing, or a header alone) held nothing that was recorded.
    static bool holdsFragment(const QString& fragments);
};

} // namespace vesk::media
