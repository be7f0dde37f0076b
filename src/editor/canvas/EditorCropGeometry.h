#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vesk {

// Whole-pixel rectangle arithmetic of the crop tool, in image pixels (origin top left).
namespace EditorCropGeometry {

// The rectangle snapped to whole pixels and cut to the bounds; none when nothing remains.
std::optional<QRectF> bounded(const QRectF& rect, const QRectF& bounds);
// The largest rectangle of the ratio (any shape without one) inside `rect`, centred on it, in whole pixels.
std::optional<QRectF> fitted(const QRectF& rect, const QRectF& bounds, std::optional<double> ratio);

} // namespace EditorCropGeometry

} // namespace vesk
