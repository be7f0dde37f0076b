#pragma once

#include "recording/capture/RecordingPointerOptions.h"
#include "recording/capture/RecordingPointerTrack.h"
#include "recording/edit/RecordingEdits.h"

#include <QImage>
#include <QList>

#include <optional>
#include <utility>

namespace vesk {

// Draws a recording's cursor track into the frames of its edited timeline: the pointer as an arrow or a dot,
// rings where buttons went down, and nothing where the webcam picture covers the frame. Everything that does
// not depend on the frame (the arrow picture, the smoothed path) is made once; the plan is immutable and may
// render on any thread, concurrently.
class RecordingPointerPlan {
public:
    using SampleLists = QList<QList<RecordingPointerSample>>;

    // Refuses a track that does not fit the clips' source, invalid clips, and a cursor size outside 0.75 to 3
    // (VeskError). smoothed: the smoothed lists of this very track, one per section, when the caller keeps
    // them; used only when the options smooth.
    RecordingPointerPlan(RecordingPointerTrack track, RecordingPointerOptions options, RecordingEdits edits,
                         std::optional<SampleLists> smoothed = std::nullopt);

    // The frame at this edited time with rings and cursor drawn; the frame itself when the time lies outside
    // the kept clips or every section. Never fails.
    QImage render(QImage frame, double time) const;

    // Each visible sample averaged with its visible neighbours within 0.05 s (up to 16 on each side), weighted
    // by (1 - distance / 0.05)^2; invisible samples stay as they are.
    static QList<RecordingPointerSample> smoothed(const QList<RecordingPointerSample>& samples);

    const SampleLists& renderedSamples() const { return renderedSamples_; }
    const RecordingPointerTrack& track() const { return track_; }
    // The kept clips the plan was made for.
    const RecordingEdits& edits() const { return edits_; }

private:
    // The source time shown at an edited time, and the start of the run of touching clips it lies in.
    std::optional<std::pair<double, double>> sourceInterval(double time) const;

    RecordingPointerTrack track_;
    RecordingPointerOptions options_;
    RecordingEdits edits_;
    QImage arrow_;
    SampleLists renderedSamples_;
};

} // namespace vesk
