/*
 * Maps a screen position to a fraction of the output picture. A caller first gets the target's
 * current rectangle, which is the stored one for an area and a fresh lookup for a window, and then
 * passes it to the static mapping, which keeps no state.
 */
#include "recording/capture/RecordingPointerTarget.h"

#include "platform/input/PointerInput.h"

#include <algorithm>
#include <cmath>

namespace vesk {

RecordingPointerTarget RecordingPointerTarget::area(QRectF rectangle)
{
    RecordingPointerTarget target;
    target.rectangle = rectangle;
    return target;
}

RecordingPointerTarget RecordingPointerTarget::windowOf(quint32 window, qint64 pid)
{
    RecordingPointerTarget target;
    target.kind = Kind::window;
    target.window = window;
    target.pid = pid;
    return target;
}

std::optional<QRectF> RecordingPointerTarget::frame(PointerInput& input) const
{
    if (kind == Kind::rectangle) return rectangle;
    return input.windowFrame(window, pid);
}

RecordingPointerTarget::Point RecordingPointerTarget::point(QPointF point, std::optional<QRectF> frame, QSizeF output)
{
    if (!frame) return {};
    const double left = frame->x();
    const double top = frame->y();
    const double width = frame->width();
    const double height = frame->height();
    if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(width) || !std::isfinite(height) || width <= 0
        || height <= 0) {
        return {};
    }
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(output.width())
        || !std::isfinite(output.height()) || !(output.width() > 0) || !(output.height() > 0)) {
        return {};
    }
    if (point.x() < left || point.x() >= left + width || point.y() < top || point.y() >= top + height) return {};
    // The smaller ratio lets the whole rectangle fit, and half of what is left over on each axis
    // centres it. A 100 by 100 rectangle in a 200 by 100 output gets scale 1 and 50 pixels on each
    // side, so its left edge maps to x = 0.25.
    const double scale = std::min(output.width() / width, output.height() / height);
    return {((point.x() - left) * scale + (output.width() - width * scale) * 0.5) / output.width(),
            ((point.y() - top) * scale + (output.height() - height * scale) * 0.5) / output.height(), true};
}

} // namespace vesk
