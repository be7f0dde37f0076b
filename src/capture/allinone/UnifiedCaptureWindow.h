#pragma once

#include <QRectF>
#include <QString>

namespace vesk {

// A window an all-in-one capture can take. `id` and `processID` identify it; the rest is what the window
// list held when it was read.
struct UnifiedCaptureWindow {
    quint32 id = 0;
    qint32 processID = 0;
    QRectF frame;         // global points, with the window manager's decorations
    QString title;        // at most 160 characters; empty when the window has none
    QString application;  // the owning program's name

    bool operator==(const UnifiedCaptureWindow&) const = default;
};

} // namespace vesk
