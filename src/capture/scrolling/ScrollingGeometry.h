#pragma once

#include "capture/scrolling/ScrollAxis.h"

#include <QRectF>

namespace vesk {

// The validated region of a scrolling capture on one display, and the pixel size of each frame.
struct ScrollingGeometry {
    // The region and the display frame in global points, the display's pixels per point. Throws a
    // VeskError when the region leaves the display, is too small for the axis, or makes frames too large.
    ScrollingGeometry(const QRectF& region, const QRectF& display, double pixelScale, ScrollAxis axis);

    // The region in points relative to its display's top-left corner.
    QRectF rect;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

} // namespace vesk
