/*
 * Works out where an image overlay lies, as pure arithmetic on doubles with no state: once when
 * the overlay is placed, then again for each corner drag.
 */
#include "editor/tools/OverlayGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::OverlayGeometry {

QRectF initialRect(const QSizeF& image, const QSizeF& canvas, const std::optional<QPointF>& center)
{
    // For a 2000 x 1000 picture on a 1000 x 800 canvas the candidates are 1, 0.4 and 0.64, so it
    // becomes 800 x 400 and, centred, starts at (100, 200).
    const double scale = std::min({1.0, 0.8 * canvas.width() / image.width(), 0.8 * canvas.height() / image.height()});
    const double width = std::fmax(image.width() * scale, 1);
    const double height = std::fmax(image.height() * scale, 1);
    const QPointF c = center.value_or(QPointF(canvas.width() / 2, canvas.height() / 2));
    // The outer maximum wins, so an overlay wider than the canvas starts at 0 instead of at a
    // negative offset.
    const double x = std::fmax(std::fmin(c.x() - width / 2, canvas.width() - width), 0);
    const double y = std::fmax(std::fmin(c.y() - height / 2, canvas.height() - height), 0);
    return QRectF(x, y, width, height);
}

QRectF resized(const QRectF& rect, OverlayCorner corner, const QPointF& point, bool keepAspect)
{
    const bool finite = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height())
                        && std::isfinite(point.x()) && std::isfinite(point.y());
    if (!finite || !(rect.width() > 0) || !(rect.height() > 0)) return rect;
    const bool left = corner == OverlayCorner::topLeft || corner == OverlayCorner::bottomLeft;
    const bool top = corner == OverlayCorner::topLeft || corner == OverlayCorner::topRight;
    const double anchorX = left ? rect.x() + rect.width() : rect.x();
    const double anchorY = top ? rect.y() + rect.height() : rect.y();
    // A point dragged past the anchor gives a negative distance, which the clamp turns into 1;
    // that is what prevents flipping.
    double width = std::clamp(left ? anchorX - point.x() : point.x() - anchorX, 1.0, 32000.0);
    double height = std::clamp(top ? anchorY - point.y() : point.y() - anchorY, 1.0, 32000.0);
    if (keepAspect) {
        const double w = rect.width();
        const double h = rect.height();
        // The scale whose size lies nearest the dragged one.
        double f = (width * w + height * h) / (w * w + h * h);
        // The shorter side decides the lower bound and the longer side the upper one, so scaling
        // both sides by one factor keeps the aspect. A 200 x 100 rectangle dragged to 300 x 100
        // gets f = 70000 / 50000 = 1.4 and becomes 280 x 140.
        f = std::max(f, std::max(1 / w, 1 / h));
        f = std::min(f, std::min(32000 / w, 32000 / h));
        width = w * f;
        height = h * f;
    }
    return QRectF(left ? anchorX - width : anchorX, top ? anchorY - height : anchorY, width, height);
}

} // namespace vesk::OverlayGeometry
