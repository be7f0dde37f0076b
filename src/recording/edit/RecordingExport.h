#pragma once

#include "recording/capture/RecordingPointerPlan.h"
#include "recording/edit/RecordingCanvasOptions.h"
#include "recording/edit/RecordingEdits.h"
#include "recording/edit/RecordingGIFOptions.h"
#include "recording/edit/RecordingZoomPlan.h"
#include "recording/edit/VideoTrimRange.h"

#include <QString>

#include <functional>
#include <optional>

namespace vesk {

// The one writer of exported recordings: a range of a recording, or of its kept clips, as an MP4 movie or a
// looping GIF with framing, cursor and zooms drawn in. The recording and its side files are only read; the
// result is written to a hidden temporary file beside the target and reaches the target in one rename, only
// once it is complete.
class RecordingExport {
public:
    // MP4 (video and sound) when `gif` is none; otherwise a GIF with these settings, without sound.
    struct Format {
        std::optional<RecordingGIFOptions> gif;
        // The file's permissions, less the umask: an export for the user is created as other programs
        // create theirs; one kept in a private work folder is private.
        unsigned fileMode = 0666;

        static Format mp4() { return {}; }
        static Format gifWith(RecordingGIFOptions options) { return {options, 0666}; }
    };

    // Writes [range.start, range.end) of the exported timeline (edited seconds with `edits`, recording seconds
    // without) to `target`, replacing a file there; a target that is the recording, its edit project or its
    // cursor file (through links too) is refused with sameFileSentence(). `pointer` and `zooms` must be plans made for the same kept
    // clips as `edits` (for the whole recording without). Reports progress from 0 to 1 on the calling thread:
    // 0, then MP4 fractions at most every 0.1 s and at most 0.98, or (i + 1) / frames × 0.95 after each GIF
    // frame, then 1 once the target holds the file. Blocks: run it off the main thread. `checkCancelled` runs
    // between steps and before every frame and may throw (CancellationError) to stop; the target is then left
    // as it was. Throws VeskError with the sentences below, and the errors of the media engine and the file
    // system unchanged. No ".vesk-export-" file is left behind, whichever way it ends.
    static void exportRange(const QString& source, const QString& target, const VideoTrimRange& range,
                            const Format& format, const RecordingCanvasOptions& canvas,
                            const std::optional<RecordingEdits>& edits, const std::optional<RecordingPointerPlan>& pointer,
                            const std::optional<RecordingZoomPlan>& zooms, const std::function<void(double)>& progress = {},
                            const std::function<void()>& checkCancelled = {});

    static QString sameFileSentence();
    static QString invalidRangeSentence();
    static QString temporaryPrefix();
};

} // namespace vesk
