/*
 * Works out where pin frames go: it sizes a new picture for a display, brings a frame inside a
 * visible area and picks the display a frame belongs to. A new picture's centred frame still
 * passes through clamp, while a moved frame is clamped only when it lies wholly outside the chosen
 * display's visible area. Rectangles are normalized before they are measured, so negative widths
 * and heights count by their extent. Results depend on the arguments alone.
 */
#include "pins/PinPlacement.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

bool finitePinNumber(double value)
{
    return std::isfinite(value) && std::fabs(value) < 10'000'000;
}

} // namespace

bool PinPlacement::finite(const QRectF& rect)
{
    return finitePinNumber(rect.x()) && finitePinNumber(rect.y()) && finitePinNumber(std::fabs(rect.width()))
        && finitePinNumber(std::fabs(rect.height()));
}

QRectF PinPlacement::fit(QSizeF image, const QRectF& visible)
{
    const QRectF v = visible.normalized();
    const double w = image.width();
    const double h = image.height();
    const double roomWidth = std::min(v.width() - 24, 600.0);
    const double roomHeight = std::min(v.height() - 24, 560.0);
    // A 1200 x 800 picture on a 1440 x 900 area has 600 x 560 of room: the factors are 0.5 and
    // 0.7, and the smaller gives 600 x 400.
    const double s = std::min(roomWidth / w, roomHeight / h);
    double width = std::max(w, 120.0);
    double height = std::max(h, 80.0);
    if (s < 1) {
        width = std::max(w * s, 120.0);
        height = std::max(h * s, 80.0);
    }
    const QRectF centred(v.center().x() - width / 2, v.center().y() - height / 2, width, height);
    return clamp(centred, v);
}

QRectF PinPlacement::clamp(const QRectF& frame, const QRectF& visible)
{
    const QRectF r = frame.normalized();
    const QRectF v = visible.normalized();
    const double sx = v.width() / std::max(r.width(), 1.0);
    const double sy = v.height() / std::max(r.height(), 1.0);
    // One factor for both sides keeps the proportions, and the cap of 1 means a frame is never
    // enlarged to fill the area.
    const double s = std::min({sy, sx, 1.0});
    const double width = std::max(r.width() * s, 1.0);
    const double height = std::max(r.height() * s, 1.0);
    // Where the frame cannot fit, the right and top edges win.
    const double x = std::min(v.right() - width, std::max(v.left(), r.left()));
    const double y = std::min(v.bottom() - height, std::max(v.top(), r.top()));
    return QRectF(x, y, width, height);
}

double PinPlacement::overlap(const QRectF& a, const QRectF& b)
{
    const QRectF p = a.normalized();
    const QRectF q = b.normalized();
    const double dx = std::min(p.right(), q.right()) - std::max(p.left(), q.left());
    const double dy = std::min(p.bottom(), q.bottom()) - std::max(p.top(), q.top());
    // Both extents must be positive: for rectangles apart in both directions, two negative gaps
    // would multiply to a false area.
    return dx > 0 && dy > 0 ? dx * dy : 0;
}

std::optional<PinPlacement::Display> PinPlacement::display(const QRectF& frame, const QString& preferred,
                                                           const QList<Display>& displays)
{
    QList<Display> usable;
    for (const Display& display : displays) {
        const QRectF v = display.visible.normalized();
        if (finite(display.visible) && v.width() > 0 && v.height() > 0) usable.append(display);
    }
    if (usable.isEmpty()) return std::nullopt;
    for (const Display& display : usable) {
        if (display.id == preferred) return display;
    }
    // The first usable display stands when nothing overlaps, and the strict comparison below keeps
    // the earlier one on a tie.
    Display chosen = usable.first();
    double largest = overlap(frame, chosen.visible);
    for (const Display& display : usable) {
        const double area = overlap(frame, display.visible);
        if (area > largest) {
            chosen = display;
            largest = area;
        }
    }
    return chosen;
}

std::optional<std::pair<QRectF, PinPlacement::Display>> PinPlacement::moved(const QRectF& frame,
                                                                            const QList<Display>& displays)
{
    if (!finite(frame) || !(std::fabs(frame.width()) > 0) || !(std::fabs(frame.height()) > 0)) return std::nullopt;
    const std::optional<Display> display = PinPlacement::display(frame, QString(), displays);
    if (!display) return std::nullopt;
    // Any overlap leaves the frame as given, even hanging over an edge. Wholly outside, it is
    // pulled in: with a visible x range of 0 to 1000, a 200 wide frame at 1200 lands at 800.
    if (overlap(frame, display->visible) > 0) return std::pair(frame, *display);
    return std::pair(clamp(frame, display->visible), *display);
}

} // namespace vesk
