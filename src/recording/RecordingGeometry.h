#pragma once

#include <QRectF>
#include <QSizeF>

namespace vesk {

// The pixel size of a recorded picture: each side even, at least 2 and at most 3840.
struct RecordingGeometry {
    int width = 2;
    int height = 2;

    // The picture of a `points`-sized recording on a display with `pixelScale` pixels per point, scaled
    // down so the longer side fits 3840. Throws VeskError for a size that is not finite or under 2 points a
    // side, or a scale that is not finite and positive.
    RecordingGeometry(QSizeF points, double pixelScale);

    // `area` (global points, top-left origin) in the coordinates of the display whose frame is `display`.
    // Throws VeskError unless the area is finite, at least 2 points a side and wholly on the display (its
    // edges may lie on the display's edges).
    static QRectF region(const QRectF& area, const QRectF& display);

    bool operator==(const RecordingGeometry&) const = default;
};

} // namespace vesk
