#pragma once

#include "editor/tools/OverlayCorner.h"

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

// The rectangle while a corner is dragged to the point: the opposite corner stays, each side stays within
// 1...32,000 and never flips; with `keepAspect` the size nearest the dragged one at the current aspect.
// A rectangle that is not finite or not positive, or a point that is not finite, comes back unchanged.
QRectF resized(const QRectF& rect, OverlayCorner corner, const QPointF& point, bool keepAspect);

} // namespace OverlayGeometry

} // namespace vesk
