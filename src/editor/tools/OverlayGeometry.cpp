#include "editor/tools/OverlayGeometry.h"

#include <algorithm>
#include <cmath>

namespace vesk::OverlayGeometry {

QRectF initialRect(const QSizeF& image, const QSizeF& canvas, const std::optional<QPointF>& center)
{
    const double scale = std::min({1.0, 0.8 * canvas.width() / image.width(), 0.8 * canvas.height() / image.height()});
    const double width = std::fmax(image.width() * scale, 1);
    const double height = std::fmax(image.height() * scale, 1);
    const QPointF c = center.value_or(QPointF(canvas.width() / 2, canvas.height() / 2));
    const double x = std::fmax(std::fmin(c.x() - width / 2, canvas.width() - width), 0);
    const double y = std::fmax(std::fmin(c.y() - height / 2, canvas.height() - height), 0);
    return QRectF(x, y, width, height);
}

QRectF resized(const QRectF& rect, OverlayCorner corner, const QPointF& point, bool keepAspect)
{
    const bool finite = std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
    if (!finite || !std::isfinite(point.x()) || !std::isfinite(point.y()) || !(rect.width() > 0) || !(rect.height() > 0)) return rect;
    const bool left = corner == OverlayCorner::topLeft || corner == OverlayCorner::bottomLeft;
    const bool top = corner == OverlayCorner::topLeft || corner == OverlayCorner::topRight;
    const QPointF anchor(left ? rect.right() : rect.left(), top ? rect.bottom() : rect.top());
    constexpr double largest = 32000;
    double width = std::clamp(left ? anchor.x() - point.x() : point.x() - anchor.x(), 1.0, largest);
    double height = std::clamp(top ? anchor.y() - point.y() : point.y() - anchor.y(), 1.0, largest);
    if (keepAspect) {
        const double w = rect.width();
        const double h = rect.height();
        double factor = (width * w + height * h) / (w * w + h * h);
        factor = std::max(factor, std::max(1 / w, 1 / h));
        factor = std::min(factor, std::min(largest / w, largest / h));
        width = w * factor;
        height = h * factor;
    }
    return QRectF(left ? anchor.x() - width : anchor.x(), top ? anchor.y() - height : anchor.y(), width, height);
}

} // namespace vesk::OverlayGeometry
