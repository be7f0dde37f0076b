/*
 * Lays out the X server's monitors in points and converts positions between those points and root
 * pixels. The one-argument arrange() takes screen names and ratios from Qt and leaves the layout
 * to the other overload. The conversions read only the frame, scale and native rectangle stored
 * there, so they hold for the monitors as they were arranged.
 */
#include "platform/screen/ScreenDisplay.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace vesk {

QList<ScreenDisplay> ScreenDisplay::arrange(const QList<ScreenMonitor>& monitors)
{
    QStringList order;
    for (const QScreen* screen : QGuiApplication::screens()) order.append(screen->name());
    return arrange(monitors, order, [](const QString& name) {
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->name() == name) return screen->devicePixelRatio();
        }
        return qApp ? qApp->devicePixelRatio() : 1.0;
    });
}

QList<ScreenDisplay> ScreenDisplay::arrange(const QList<ScreenMonitor>& monitors, const QStringList& screenOrder,
                                            const std::function<double(const QString&)>& scaleOf)
{
    QList<ScreenMonitor> ordered = monitors;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const ScreenMonitor& a, const ScreenMonitor& b) {
        const auto rank = [&](const ScreenMonitor& m) {
            const qsizetype at = screenOrder.indexOf(m.name);
            // A monitor without a screen ranks after the last one, and the stable sort keeps such
            // monitors in the order they came.
            return at < 0 ? screenOrder.size() : at;
        };
        return rank(a) < rank(b);
    });
    QList<ScreenDisplay> displays;
    if (ordered.isEmpty()) return displays;

    QList<double> scales;
    for (const ScreenMonitor& monitor : ordered) {
        const double scale = scaleOf(monitor.name);
        // The ratio is a divisor below, so zero, a negative, infinity or NaN counts as 1.
        scales.append(std::isfinite(scale) && scale > 0 ? scale : 1.0);
    }
    // With a 1920 pixel wide monitor at scale 1 and one at scale 2 to its right, dividing by 2
    // would start the second at 960, inside the first; dividing by 1 starts it at 1920.
    const double originScale = *std::min_element(scales.cbegin(), scales.cend());
    const QPoint origin = ordered.first().nativeRect.topLeft();
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const ScreenMonitor& monitor = ordered[i];
        const QRect& native = monitor.nativeRect;
        const double scale = scales[i];
        displays.append(ScreenDisplay{
            monitor.id, monitor.name,
            QRectF((native.x() - origin.x()) / originScale, (native.y() - origin.y()) / originScale,
                   native.width() / scale, native.height() / scale),
            scale, native});
    }
    return displays;
}

QPoint ScreenDisplay::nativePoint(QPointF global) const
{
    // Only the offset within the display is scaled, because its origin may have been divided by
    // another scale.
    return QPoint(nativeRect.x() + static_cast<int>(std::round((global.x() - frame.x()) * scale)),
                  nativeRect.y() + static_cast<int>(std::round((global.y() - frame.y()) * scale)));
}

QRect ScreenDisplay::nativeRectOf(const QRectF& global) const
{
    const QPoint topLeft = nativePoint(global.topLeft());
    const QPoint bottomRight = nativePoint(global.bottomRight());
    // The size comes from the rounded corners, so rectangles that touch in points still touch in
    // pixels: at scale 1.5, points 1 to 2 become pixels 2 to 3, and 2 to 3 become 3 to 5.
    return QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
}

QRectF ScreenDisplay::globalRectOf(const QRect& native, const QList<ScreenDisplay>& displays)
{
    if (displays.isEmpty()) return QRectF(native);
    const auto holder = std::find_if(displays.begin(), displays.end(),
                                     [&](const ScreenDisplay& display) { return display.nativeRect.contains(native.center()); });
    const ScreenDisplay& display = holder != displays.end() ? *holder : displays.front();
    const QPointF origin = display.frame.topLeft()
                           + QPointF(native.topLeft() - display.nativeRect.topLeft()) / display.scale;
    return QRectF(origin, QSizeF(native.size()) / display.scale);
}

} // namespace vesk
