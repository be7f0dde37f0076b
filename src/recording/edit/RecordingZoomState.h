#pragma once

#include <QImage>
#include <QRectF>

namespace vesk {

// The zoom at one instant: magnification and the focus, as fractions of the frame from its top-left corner.
struct RecordingZoomState {
    double scale = 1;
    double x = 0.5;
    double y = 0.5;

    bool operator==(const RecordingZoomState&) const = default;

    // The part of an image of this extent that fills the whole frame at this state, measured from the top-left
    // corner: 1 / scale of each side, its centre kept far enough from the edges to stay inside. The whole
    // extent when there is no zoom.
    QRectF window(const QRectF& extent) const;

    // The image with its window enlarged to the same size; the image itself when there is no zoom.
    QImage render(const QImage& image) const;

private:
    bool zoomed() const;
};

} // namespace vesk
