#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vesk {

// Placement of image overlays on the screenshot, in image pixels.
namespace OverlayGeometry {

// The first rectangle of a new overlay: the picture scaled down (never up) to fit 80 % of the canvas,
// each side at least 1, centred on the point (the canvas centre without one) and moved inside the canvas
// where its size allows.
QRectF initialRect(const QSizeF& image, const QSizeF& canvas, const std::optional<QPointF>& center);

} // namespace OverlayGeometry

} // namespace vesk
