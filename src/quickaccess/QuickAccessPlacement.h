#pragma once

#include "library/QuickAccessCorner.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QScreen;

namespace vesk {

// Which display the recent-captures panel goes to and where on it. The rectangles and the pointer are in
// global points with the origin at the bottom-left corner of the primary display and y upwards; only the
// controller converts from Qt's screen space.
struct QuickAccessPlacement {
    struct Display {
        // The display's number as decimal text (`id`), or empty when it has none.
        QString id;
        QRectF frame;
        // The display without panels and docks.
        QRectF visibleFrame;

        bool operator==(const Display&) const = default;
    };

    // The display whose id is `preferred` ("pointer" matches none), else the first whose frame holds the
    // pointer (minimum edges inside, maximum edges outside), else the first; none without displays.
    static std::optional<Display> display(const QList<Display>& displays, const QString& preferred, QPointF pointer);
    // The number the display list gives the screen's monitor, as decimal text; empty when it has none.
    static QString id(const QScreen* screen);
    // The panel's frame in the corner of the visible frame, a margin of a twentieth of its shorter side (at
    // most 20 points) away from its edges, shrunk when the panel does not fit.
    static QRectF frame(QSizeF size, const QRectF& visible, QuickAccessCorner corner);
};

} // namespace vesk
