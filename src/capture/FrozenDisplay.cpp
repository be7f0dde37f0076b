/*
 * Derives a display's pixel size from its frame and scale, refusing values it cannot use, and
 * compares displays field by field without tolerance. Construction checks the frame and scale
 * first, then turns each side into pixels; either step can throw, so no object comes out of a
 * refused size.
 */
#include "capture/FrozenDisplay.h"

#include "library/VeskError.h"

#include <cmath>

namespace vesk {

namespace {

int checkedPixels(double scale, double points)
{
    const double pixels = scale * points;
    if (!std::isfinite(pixels) || pixels < 1 || pixels > 32000) {
        throw VeskError(QStringLiteral("This display’s dimensions cannot be frozen safely."));
    }
    // The range was tested before rounding, so 0.6 pixels is refused rather than raised to 1; 1.5
    // × 1367 = 2050.5 becomes 2051.
    return static_cast<int>(std::round(pixels));
}

void checkFrame(const QRectF& frame, double scale)
{
    const bool finite = std::isfinite(frame.left()) && std::isfinite(frame.top()) && std::isfinite(frame.right())
                        && std::isfinite(frame.bottom());
    if (!finite || !(frame.width() > 0) || !(frame.height() > 0) || !std::isfinite(scale) || !(scale > 0)) {
        throw VeskError(QStringLiteral("This display’s dimensions cannot be frozen safely."));
    }
}

} // namespace

// The comma expression runs the frame check before the first side is computed; it relies on
// pixelWidth being declared before pixelHeight.
FrozenDisplay::FrozenDisplay(quint32 id, const QRectF& frame, double scale)
    : id(id)
    , frame(frame)
    , scale(scale)
    , pixelWidth((checkFrame(frame, scale), checkedPixels(scale, frame.width())))
    , pixelHeight(checkedPixels(scale, frame.height()))
{
}

bool FrozenDisplay::operator==(const FrozenDisplay& other) const
{
    return id == other.id && exactlyEqual(frame, other.frame) && scale == other.scale && pixelWidth == other.pixelWidth
           && pixelHeight == other.pixelHeight;
}

bool exactlyEqual(const QRectF& a, const QRectF& b)
{
    return a.x() == b.x() && a.y() == b.y() && a.width() == b.width() && a.height() == b.height();
}

} // namespace vesk
