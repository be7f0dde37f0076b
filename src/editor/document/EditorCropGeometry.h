#pragma once

#include "editor/document/CropHandle.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace vesk {

// Whole-pixel rectangle arithmetic of the crop tool, in image pixels (origin top left). A ratio is width ÷
// height; one that is not finite and positive makes `dragged`, `resized` and `fitted` answer none.
namespace EditorCropGeometry {

// The rectangle snapped to whole pixels and cut to the bounds; none when nothing remains.
std::optional<QRectF> bounded(const QRectF& rect, const QRectF& bounds);
// The rectangle drawn by dragging from the anchor to the point, shaped by the ratio.
std::optional<QRectF> dragged(const QPointF& anchor, const QPointF& point, const QRectF& bounds, std::optional<double> ratio);
// The rectangle after one handle was dragged to the point: corners redraw from the opposite corner, edges
// move alone (keeping the rectangle centred on the other axis).
std::optional<QRectF> resized(const QRectF& rect, CropHandle handle, const QPointF& point, const QRectF& bounds,
                              std::optional<double> ratio);
// The largest rectangle of the ratio (any shape without one) inside `rect`, centred on it, in whole pixels.
std::optional<QRectF> fitted(const QRectF& rect, const QRectF& bounds, std::optional<double> ratio);

} // namespace EditorCropGeometry

} // namespace vesk
