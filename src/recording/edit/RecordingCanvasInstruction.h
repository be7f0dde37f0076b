#pragma once

#include "platform/media/Time.h"
#include "recording/capture/RecordingPointerPlan.h"
#include "recording/edit/RecordingCanvasGeometry.h"
#include "recording/edit/RecordingCanvasOptions.h"
#include "recording/edit/RecordingCanvasRenderer.h"
#include "recording/edit/RecordingZoomPlan.h"

#include <QImage>

#include <optional>

namespace vesk {

// Everything a frame of a framed composition needs, for its whole length: framing, the cursor plan and the
// zoom plan, all laid on the composition's own timeline. Set once and only read afterwards, from any thread.
class RecordingCanvasInstruction {
public:
    RecordingCanvasInstruction(media::Time duration, RecordingCanvasOptions options, RecordingCanvasGeometry geometry,
                               std::optional<RecordingPointerPlan> pointer, std::optional<RecordingZoomPlan> zooms);

    const media::Time& duration() const { return duration_; }
    const RecordingCanvasOptions& options() const { return options_; }
    const RecordingCanvasGeometry& geometry() const { return geometry_; }
    const std::optional<RecordingPointerPlan>& pointer() const { return pointer_; }
    const std::optional<RecordingZoomPlan>& zooms() const { return zooms_; }
    // True when frames change over time beyond the video itself: a cursor or zooms are drawn.
    bool containsTweening() const { return pointer_ || zooms_; }

    const RecordingCanvasRenderer& renderer() const { return renderer_; }

    // One output frame from the upright source frame at a composition time: the cursor drawn on it, then the
    // zoom (which enlarges the cursor with the screen), then the framing.
    QImage render(QImage upright, double time) const;
    // The part of an upright source frame of `size` that fills the content at a composition time: all of it
    // unless zoomed.
    QRectF window(QSizeF size, double time) const;

private:
    media::Time duration_;
    RecordingCanvasOptions options_;
    RecordingCanvasGeometry geometry_;
    std::optional<RecordingPointerPlan> pointer_;
    std::optional<RecordingZoomPlan> zooms_;
    RecordingCanvasRenderer renderer_;
};

} // namespace vesk
