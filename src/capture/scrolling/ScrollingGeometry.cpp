/*
 * Checks a chosen region against its display and the size limits, then derives the frame's pixel
 * size and the region's display-relative position. Each refusal throws before any field is
 * assigned.
 */
#include "capture/scrolling/ScrollingGeometry.h"

#include "library/VeskError.h"

#include <cmath>

namespace vesk {

namespace {

constexpr double maxScrollingSide = 32000;
constexpr double maxScrollingPixels = 100'000'000;

// The finite checks matter for infinity, which would pass the comparisons with zero.
bool finiteRectWithArea(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
           && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

[[noreturn]] void refuseGeometry(const char* sentence)
{
    throw VeskError(QString::fromUtf8(sentence));
}

} // namespace

ScrollingGeometry::ScrollingGeometry(const QRectF& region, const QRectF& display, double pixelScale, ScrollAxis axis)
{
    const char* offDisplay = "Keep the entire scrolling area on one display.";
    const char* tooSmall = "Choose a larger scrolling area.";
    if (!finiteRectWithArea(region) || !finiteRectWithArea(display) || !std::isfinite(pixelScale)) refuseGeometry(offDisplay);
    // Edges may touch: QRectF::contains is inclusive on every side.
    if (!display.contains(region)) refuseGeometry(offDisplay);
    const bool vertical = axis == ScrollAxis::vertical;
    // The longer minimum lies along the scrolling axis: 80 × 100 points for vertical, 100 × 80 for
    // horizontal.
    if (region.width() < (vertical ? 80 : 100) || region.height() < (vertical ? 100 : 80)) refuseGeometry(tooSmall);
    if (pixelScale <= 0) refuseGeometry(tooSmall);

    // Rounding up keeps a partly covered pixel: 333 points at scale 1.5 give 499.5, so 500 pixels.
    const double width = std::ceil(pixelScale * region.width());
    const double height = std::ceil(pixelScale * region.height());
    const auto sideFits = [](double side) { return std::isfinite(side) && side >= 1 && side <= maxScrollingSide; };
    // Both limits are needed: 20000 × 6000 passes each side but makes 120 million pixels.
    if (!sideFits(width) || !sideFits(height) || width * height > maxScrollingPixels) {
        refuseGeometry("That capture is too large. Choose a smaller area.");
    }
    pixelWidth = int(width);
    pixelHeight = int(height);
    // On a display whose left edge is at 1920, a region at x 2020 is stored at x 100.
    rect = region.translated(-display.topLeft());
}

} // namespace vesk
