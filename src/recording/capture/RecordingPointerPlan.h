#pragma once

#include "recording/capture/RecordingPointerOptions.h"
#include "recording/capture/RecordingPointerTrack.h"
#include "recording/edit/RecordingEdits.h"

#include <QImage>
#include <QList>
#include <QRect>

#include <optional>
#include <utility>

class QPainter;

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
    // the kept clips or every section. Drawn in place when the caller hands over the only reference. Never fails.
    QImage render(QImage frame, double time) const;
    // The whole pixels of a frame of `size` that drawing at this edited time may change; empty when it changes none.
    QRect area(QSize size, double time) const;
    // The same drawing through a painter whose coordinates are those of a frame of `size`, which may show only
    // a part of it (at least `area`): rings and cursor pass behind the webcam picture already in the frame.
    void draw(QPainter& painter, QSize size, double time) const;

    // Each visible sample averaged with its visible neighbours within 0.05 s (up to 16 on each side), weighted
    // by (1 - distance / 0.05)^2; invisible samples stay as they are.
    static QList<RecordingPointerSample> smoothed(const QList<RecordingPointerSample>& samples);

    const SampleLists& renderedSamples() const { return renderedSamples_; }
    const RecordingPointerTrack& track() const { return track_; }
    // The kept clips the plan was made for.
    const RecordingEdits& edits() const { return edits_; }

private:
    struct Marks;
    // What is drawn at an edited time in a frame of `size`; none outside the kept clips or every section.
    std::optional<Marks> marks(QSizeF size, double time) const;
    // The source time shown at an edited time, and the start of the run of touching clips it lies in.
    std::optional<std::pair<double, double>> sourceInterval(double time) const;

    RecordingPointerTrack track_;
    RecordingPointerOptions options_;
    RecordingEdits edits_;
    QImage arrow_;
    SampleLists renderedSamples_;
};

} // namespace vesk
