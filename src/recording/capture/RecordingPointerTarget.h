#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vesk {

class PointerInput;

// What a recording with an editable cursor records: a fixed area of the screen, or a window looked up anew
// each time so the cursor follows it. Root-window pixels with a top-left origin.
struct RecordingPointerTarget {
    enum class Kind { rectangle, window };

    Kind kind = Kind::rectangle;
    QRectF rectangle;
    quint32 window = 0;
    // The window's owner; negative when the window does not say, which accepts any owner.
    qint64 pid = -1;

    static RecordingPointerTarget area(QRectF rectangle);
    static RecordingPointerTarget windowOf(quint32 window, qint64 pid);

    // The target's rectangle now; none when the window is gone.
    std::optional<QRectF> frame(PointerInput& input) const;

    struct Point {
        double x = 0;
        double y = 0;
        bool visible = false;
    };
    // A screen point as a fraction of an output frame that shows the target's rectangle fitted and centred.
    // Invisible (0, 0) outside the rectangle (its right and bottom edges included), without one, or for an
    // unusable output size.
    static Point point(QPointF point, std::optional<QRectF> frame, QSizeF output);
};

} // namespace vesk
