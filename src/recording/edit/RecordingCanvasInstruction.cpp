/*
 * Evaluates the cursor and zoom plans at the asked time and hands the picture to a renderer
 * prepared once in the constructor. render() and window() take the zoom from the same plan, so
 * both agree on the visible part at a given time.
 */
#include "recording/edit/RecordingCanvasInstruction.h"

namespace vesk {

// The renderer is built from the stored options and geometry, so it must stay declared after them
// in the class.
RecordingCanvasInstruction::RecordingCanvasInstruction(media::Time duration, RecordingCanvasOptions options,
                                                       RecordingCanvasGeometry geometry,
                                                       std::optional<RecordingPointerPlan> pointer,
                                                       std::optional<RecordingZoomPlan> zooms)
    : duration_(duration)
    , options_(options)
    , geometry_(geometry)
    , pointer_(std::move(pointer))
    , zooms_(std::move(zooms))
    , renderer_(options_, geometry_)
{
}

QImage RecordingCanvasInstruction::render(QImage upright, double time) const
{
    if (pointer_) upright = pointer_->render(std::move(upright), time);
    const RecordingZoomState zoom = zooms_ ? zooms_->state(time) : RecordingZoomState{};
    // The zoom has to be applied here, since without framing the renderer returns the image
    // uncropped.
    if (!options_.enabled) return zoom.render(upright);
    // Framed, the zoom window is drawn straight into the content rectangle: no enlarged copy of the frame.
    return renderer_.compose(upright, zoom.window(QRectF(0, 0, upright.width(), upright.height())));
}

QRectF RecordingCanvasInstruction::window(QSizeF size, double time) const
{
    const RecordingZoomState zoom = zooms_ ? zooms_->state(time) : RecordingZoomState{};
    return zoom.window(QRectF(QPointF(0, 0), size));
}

} // namespace vesk
