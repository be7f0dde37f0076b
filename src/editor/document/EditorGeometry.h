#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace vesk {

// Rectangle and point rules of the editor's geometry. Qt's own comparisons are fuzzy and its rectangles
// contain their far edges, so the editor keeps exact comparisons, half-open containment and an explicit
// "no rectangle" (std::nullopt) instead of Qt's null rectangle, which would drop zero-size boxes.
namespace EditorGeometry {

bool finite(double value);
bool finite(const QPointF& point);
bool finite(const QRectF& rect);

bool same(const QPointF& a, const QPointF& b);
bool same(const QRectF& a, const QRectF& b);
bool same(const QList<QPointF>& a, const QList<QPointF>& b);
bool same(const QList<QRectF>& a, const QList<QRectF>& b);

// The rectangle spanned by two corners: origin at the smaller coordinates, size the absolute differences.
QRectF spanned(const QPointF& a, const QPointF& b);

// Grows (negative inset) or shrinks a rectangle on every side; a side that would become negative gives none.
std::optional<QRectF> inset(const std::optional<QRectF>& rect, double dx, double dy);

// min <= p < max on both axes.
bool containsHalfOpen(const std::optional<QRectF>& rect, const QPointF& point);

// Union where none is the neutral element.
std::optional<QRectF> united(const std::optional<QRectF>& a, const std::optional<QRectF>& b);

// Distance from p to the segment a-b: the projection parameter is clamped to 0...1 (0 when it is not a
// number), and a segment of zero length measures to a.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b);

// Rounds to the nearest whole number, halves away from zero.
double nearest(double value);

} // namespace EditorGeometry

} // namespace vesk
