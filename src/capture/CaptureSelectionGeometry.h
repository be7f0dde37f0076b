#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace vesk {

// Snaps selection and crop rectangles to whole pixels of a surface with a given backing scale.
// "Points" are the units of the rectangle handed in; "pixels" are points × scale. No value means the input
// was unusable (non-finite, empty, or containing no whole pixel).
namespace CaptureSelectionGeometry {

// The largest rectangle of whole pixels inside rect, in pixels.
std::optional<QRectF> pixels(const QRectF& rect, double scale);

// A rectangle of exactly size pixels with its top-left corner at point (snapped to a whole pixel), pushed back
// inside the whole-pixel area of rect; in points.
std::optional<QRectF> fixed(const QPointF& point, const QSizeF& size, const QRectF& rect, double scale);

// point in pixels, snapped to a whole pixel and clamped into area (pixels, upper edges inclusive).
std::optional<QPointF> point(const QPointF& point, const QRectF& area, double scale);

// Rounds to the nearest whole number, halves away from zero.
double nearest(double value);

} // namespace CaptureSelectionGeometry

} // namespace vesk
