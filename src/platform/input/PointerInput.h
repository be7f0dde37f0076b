#pragma once

#include "platform/input/PointerPress.h"

#include <QPointF>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// The pointer as a recorded cursor follows it: where it is, where a window is, and every mouse-down, all in
// root-window pixels with a top-left origin and timed on one host clock.
class PointerInput {
public:
    virtual ~PointerInput() = default;

    // Seconds on the monotonic host clock.
    virtual double now() = 0;

    // None when the pointer cannot be read.
    virtual std::optional<QPointF> position() = 0;

    // The client area of a window, as window recordings capture it; none when the window is gone or belongs to
    // another process than pid (a negative pid accepts any owner).
    virtual std::optional<QRectF> windowFrame(quint32 window, qint64 pid) = 0;

    // Reports mouse-downs on the calling (main) thread until the returned handle is released. Throws when the
    // presses cannot be watched.
    virtual std::shared_ptr<void> watchPresses(std::function<void(const PointerPress&)> onPress) = 0;
};

} // namespace vesk
