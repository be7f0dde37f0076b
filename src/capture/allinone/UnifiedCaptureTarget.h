#pragma once

#include "capture/FrozenDisplay.h"
#include "capture/allinone/UnifiedCaptureWindow.h"

#include <QList>
#include <QRectF>

#include <variant>

namespace vesk {

// What an all-in-one capture takes: a rectangle on one frozen display, a whole display, or one window.
class UnifiedCaptureTarget {
public:
    struct Area {
        FrozenDisplay display;
        QRectF rect;  // global points
    };

    static UnifiedCaptureTarget area(const FrozenDisplay& display, const QRectF& rect);
    static UnifiedCaptureTarget display(const FrozenDisplay& display);
    static UnifiedCaptureTarget window(const UnifiedCaptureWindow& window);

    // Exactly one of these is set.
    const Area* asArea() const { return std::get_if<Area>(&value_); }
    const FrozenDisplay* asDisplay() const { return std::get_if<FrozenDisplay>(&value_); }
    const UnifiedCaptureWindow* asWindow() const { return std::get_if<UnifiedCaptureWindow>(&value_); }

    // Whether the target still exists in this display layout and window list (front to back). Throws
    // VeskError with the sentence of the target's kind.
    void validate(const QList<FrozenDisplay>& displays, const QList<UnifiedCaptureWindow>& windows) const;

    // Same kind and equal payloads, rectangles compared exactly.
    bool operator==(const UnifiedCaptureTarget& other) const;

private:
    using Value = std::variant<Area, FrozenDisplay, UnifiedCaptureWindow>;
    explicit UnifiedCaptureTarget(Value value);

    Value value_;
};

} // namespace vesk
