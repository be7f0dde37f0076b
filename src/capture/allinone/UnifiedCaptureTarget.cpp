/*
 * Holds one capture target as a variant of area, display or window, and checks it against a
 * display layout and window list supplied by the caller. The factories each wrap one alternative,
 * and validation and comparison branch on whichever accessor returns a pointer. Nothing here reads
 * the live screen, so a check is only as current as the lists passed in.
 */
#include "capture/allinone/UnifiedCaptureTarget.h"

#include "library/VeskError.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

// Rejects NaN and infinite values in any of the four numbers.
bool finiteRect(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
           && std::isfinite(rect.height());
}

} // namespace

UnifiedCaptureTarget::UnifiedCaptureTarget(Value value)
    : value_(std::move(value))
{
}

UnifiedCaptureTarget UnifiedCaptureTarget::area(const FrozenDisplay& display, const QRectF& rect)
{
    return UnifiedCaptureTarget(Area{display, rect});
}

UnifiedCaptureTarget UnifiedCaptureTarget::display(const FrozenDisplay& display)
{
    return UnifiedCaptureTarget(display);
}

UnifiedCaptureTarget UnifiedCaptureTarget::window(const UnifiedCaptureWindow& window)
{
    return UnifiedCaptureTarget(window);
}

// An area must cover at least one pixel each way: 0.5 points at scale 2 is exactly 1 and passes,
// 0.4 gives 0.8 and fails. Displays are compared as whole values.
void UnifiedCaptureTarget::validate(const QList<FrozenDisplay>& displays, const QList<UnifiedCaptureWindow>& windows) const
{
    if (const Area* area = asArea()) {
        const QRectF& rect = area->rect;
        // QRectF::contains lets edges touch.
        const bool valid = displays.contains(area->display) && finiteRect(rect)
                           && rect.width() * area->display.scale >= 1 && rect.height() * area->display.scale >= 1
                           && area->display.frame.contains(rect);
        if (!valid) throw VeskError(QStringLiteral("That area or display changed. Select the area again."));
    } else if (const FrozenDisplay* display = asDisplay()) {
        if (!displays.contains(*display)) throw VeskError(QStringLiteral("That display changed. Choose it again."));
    } else {
        const UnifiedCaptureWindow& wanted = *asWindow();
        // An entry of the same window with an empty frame does not count; a later one may.
        const bool listed = std::any_of(windows.cbegin(), windows.cend(), [&](const UnifiedCaptureWindow& window) {
            // Only id and process identify the window, so one that has moved or been retitled
            // still counts.
            return window.id == wanted.id && window.processID == wanted.processID && window.frame.width() > 0
                   && window.frame.height() > 0;
        });
        if (!listed) throw VeskError(QStringLiteral("That window is no longer available. Choose another window."));
    }
}

bool UnifiedCaptureTarget::operator==(const UnifiedCaptureTarget& other) const
{
    // Each branch asks the other target for the same kind; a null pointer there means the kinds
    // differ and the result is false.
    if (const Area* area = asArea()) {
        const Area* otherArea = other.asArea();
        return otherArea && area->display == otherArea->display && exactlyEqual(area->rect, otherArea->rect);
    }
    if (const UnifiedCaptureWindow* window = asWindow()) {
        const UnifiedCaptureWindow* otherWindow = other.asWindow();
        return otherWindow && *window == *otherWindow;
    }
    // Neither area nor window, so this target is a display and asDisplay() cannot be null.
    const FrozenDisplay* otherDisplay = other.asDisplay();
    return otherDisplay && *asDisplay() == *otherDisplay;
}

} // namespace vesk
