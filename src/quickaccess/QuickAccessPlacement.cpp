/*
 * Chooses the display for the panel and works out its frame there from plain rectangles; only the
 * lookup of a display's number asks the platform.
 */
#include "quickaccess/QuickAccessPlacement.h"

#include "platform/Platform.h"
#include "platform/screen/DisplayList.h"

#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vesk {

std::optional<QuickAccessPlacement::Display> QuickAccessPlacement::display(const QList<Display>& displays,
                                                                           const QString& preferred, QPointF pointer)
{
    if (displays.isEmpty()) return std::nullopt;
    for (const Display& display : displays) {
        if (display.id == preferred) return display;
    }
    for (const Display& display : displays) {
        const QRectF f = display.frame.normalized();
        // QRectF::contains would count both edges. Here, of two displays meeting at x 1920, only
        // the right one holds a pointer at 1920.
        if (pointer.x() >= f.left() && pointer.x() < f.right() && pointer.y() >= f.top() && pointer.y() < f.bottom()) {
            return display;
        }
    }
    // Reached when the pointer lies in a gap between displays.
    return displays.first();
}

QString QuickAccessPlacement::id(const QScreen* screen)
{
    if (!screen) return {};
    try {
        for (const ScreenDisplay& display : Platform::displayList().displays()) {
            // The screen's name is the link between Qt's screens and the display list.
            if (display.name == screen->name()) return QString::number(display.id);
        }
    } catch (const std::exception&) {
        // A display list that cannot answer leaves every display without a number.
    }
    return {};
}

QRectF QuickAccessPlacement::frame(QSizeF size, const QRectF& visible, QuickAccessCorner corner)
{
    // fmax drops a NaN in favour of 0.
    const double margin = std::min(std::fmax(std::min(visible.width(), visible.height()) / 20, 0.0), 20.0);
    // A visible frame of 1920 × 1080 would give 54 and is held to 20. One of 300 × 200 gives 10,
    // leaving 280 × 180, to which a panel of 368 × 384 shrinks.
    const QRectF inner = visible.adjusted(margin, margin, -margin, -margin);
    const double width = std::min(std::max(inner.width(), 0.0), size.width());
    const double height = std::min(std::max(inner.height(), 0.0), size.height());
    const double left = inner.x();
    const double right = inner.x() + inner.width() - width;
    const double bottom = inner.y();
    // With y upwards, the top corners have the larger y.
    const double top = inner.y() + inner.height() - height;
    switch (corner) {
    case QuickAccessCorner::bottomRight: return QRectF(right, bottom, width, height);
    case QuickAccessCorner::bottomLeft: return QRectF(left, bottom, width, height);
    case QuickAccessCorner::topRight: return QRectF(right, top, width, height);
    case QuickAccessCorner::topLeft: return QRectF(left, top, width, height);
    }
    return QRectF(right, bottom, width, height);
}

} // namespace vesk
