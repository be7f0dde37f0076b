#pragma once

#include <QRectF>
#include <QString>
#include <QUuid>

namespace vesk {

// One pin of the layout. Its id also names its picture "<UUID>.png" in the pins folder.
struct PinnedCapture {
    QUuid id;
    // At most 300 characters.
    QString title;
    // The pinned image's pixel size.
    int width = 0;
    int height = 0;
    // The pin window's frame in the pins' screen space (points, origin at the bottom-left of the primary
    // display, y upwards).
    QRectF frame;
    // The number of the display the pin belongs to; may be empty.
    QString displayID;
    // 0.15 to 1.
    double opacity = 1;
    // A locked pin ignores the mouse and cannot be moved or resized.
    bool locked = false;
    bool hidden = false;

    bool operator==(const PinnedCapture&) const = default;
};

} // namespace vesk
