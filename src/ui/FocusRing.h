#pragma once

#include <QRectF>

class QPainter;
class QWidget;

namespace vesk::FocusRing {

// Whether a control shows where the keyboard focus is: it has the focus, and the focus last moved by
// keyboard (a click gives focus without the ring, as the platform's own controls do).
bool shown(const QWidget* control);
// Draws the ring along the inside of the rounded rectangle: 2 pixels of the accent colour.
void paint(QPainter* painter, const QWidget* control, const QRectF& rect, qreal radius);

} // namespace vesk::FocusRing
