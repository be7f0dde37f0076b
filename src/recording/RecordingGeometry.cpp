/*
 * Works out the even pixel size of a recording and moves a chosen area into its display's own
 * coordinates. Both reject unusable input by throwing VeskError before any result is used.
 */
#include "recording/RecordingGeometry.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr double recordingLongestSide = 3840;

// Rounds down to an even number, with 2 as the floor: 1079.6 gives 1078, and 0.96 gives 2.
int evenRecordingSide(double pixels)
{
    const int side = static_cast<int>(std::floor(pixels));
    if (side < 2) return 2;
    return side - side % 2;
}

bool finiteRecordingRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height());
}

} // namespace

RecordingGeometry::RecordingGeometry(QSizeF points, double pixelScale)
{
    const double w = points.width();
    const double h = points.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w < 2.0 || h < 2.0 || !std::isfinite(pixelScale)
        || pixelScale <= 0) {
        throw VeskError(QStringLiteral("The recording area is unavailable. Choose it again."));
    }
    // One factor serves both sides, which keeps the shape apart from rounding. For 2560 by 1440
    // points at scale 2, 3840 / 2560 = 1.5 wins and the picture is 3840 by 2160.
    const double scale = std::min(pixelScale, recordingLongestSide / std::max(w, h));
    width = evenRecordingSide(w * scale);
    height = evenRecordingSide(h * scale);
}

QRectF RecordingGeometry::region(const QRectF& area, const QRectF& display)
{
    const QRectF a = area.normalized();
    const QRectF d = display.normalized();
    const bool inside = a.left() >= d.left() && a.top() >= d.top() && a.right() <= d.right() && a.bottom() <= d.bottom();
    if (!finiteRecordingRect(a) || !finiteRecordingRect(d) || a.width() < 2 || a.height() < 2 || !inside) {
        throw VeskError(QStringLiteral("Keep the entire recording area on one display."));
    }
    // On a display whose left edge is at 1920, an area starting at x 2000 comes out at x 80.
    return a.translated(-d.left(), -d.top());
}

} // namespace vesk
