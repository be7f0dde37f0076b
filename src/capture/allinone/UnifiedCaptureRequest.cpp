/*
 * Checks a request in stages and throws at the first problem: the delay, the measured rectangle,
 * the display boundary of an area, and last the limits of scrolling or recording.
 */
#include "capture/allinone/UnifiedCaptureRequest.h"

#include "capture/scrolling/ScrollingGeometry.h"
#include "library/VeskError.h"
#include "recording/RecordingGeometry.h"

#include <cmath>

namespace vesk {

void UnifiedCaptureRequest::validate() const
{
    if (options.delay < 0 || options.delay > 10) {
        throw VeskError(QStringLiteral("Choose a delay between zero and ten seconds."));
    }

    // A window is measured in points at scale 1.
    QRectF rect;
    double scale = 1;
    if (const auto* area = target.asArea()) {
        rect = area->rect;
        scale = area->display.scale;
    } else if (const auto* display = target.asDisplay()) {
        rect = display->frame;
        scale = display->scale;
    } else {
        rect = target.asWindow()->frame;
    }
    const bool finite = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
                        && std::isfinite(rect.height());
    // The size is tested in pixels: 0.4 points at scale 2 make 0.8 pixels and are refused, while
    // 0.5 points make exactly 1 and pass.
    if (!finite || rect.width() * scale < 1 || rect.height() * scale < 1) {
        throw VeskError(QStringLiteral("Select a valid capture area."));
    }

    const auto* area = target.asArea();
    if (area && !area->display.frame.contains(rect)) {
        throw VeskError(QStringLiteral("Keep the selected area on one display."));
    }
    if (kind == UnifiedCaptureKind::scrolling) {
        // Building the geometry is the check: its constructor throws when the area does not suit,
        // and the object itself is discarded.
        if (!area) throw VeskError(QStringLiteral("Select a larger area of scrollable content."));
        (void)ScrollingGeometry(rect, area->display.frame, area->display.scale, options.axis);
    } else if (kind == UnifiedCaptureKind::recording) {
        (void)RecordingGeometry(rect.size(), scale);
    }
}

} // namespace vesk
