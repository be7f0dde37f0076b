#pragma once

#include "platform/screen/ScreenMonitor.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <functional>

namespace vesk {

// A display in the capture coordinate space: global points with the origin at the top-left corner of the
// first display, so displays left of or above it have negative coordinates.
struct ScreenDisplay {
    quint32 id = 0;
    QString name;
    QRectF frame;      // global points
    double scale = 1;  // pixels per point
    QRect nativeRect;  // root-window pixels

    // Arranges monitors in the order of Qt's screen list (monitors without a screen after them), each with
    // the device pixel ratio of the screen of its name (the application's ratio when none has it). Origins
    // are divided by the smallest scale, so displays that do not overlap in pixels never overlap in points:
    // a uniform scale maps exactly, a mixed one may leave gaps between displays.
    static QList<ScreenDisplay> arrange(const QList<ScreenMonitor>& monitors);

    // The same with the screen names and ratios given, for callers that know them.
    static QList<ScreenDisplay> arrange(const QList<ScreenMonitor>& monitors, const QStringList& screenOrder,
                                        const std::function<double(const QString&)>& scaleOf);

    // Root-window pixel of a global point on this display (rounded to the nearest pixel).
    QPoint nativePoint(QPointF global) const;
    // Root-window pixels of a global rectangle on this display, edges rounded to the nearest pixel.
    QRect nativeRectOf(const QRectF& global) const;

    // Global points of a root-pixel rectangle, through the display that holds its centre (else the first);
    // the rectangle as it is when there is no display.
    static QRectF globalRectOf(const QRect& native, const QList<ScreenDisplay>& displays);

    bool operator==(const ScreenDisplay&) const = default;
};

} // namespace vesk
