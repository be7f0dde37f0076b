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

} // namespace vesk::OverlayGeometry
