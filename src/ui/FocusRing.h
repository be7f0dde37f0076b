#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace vesk::FocusRing {

// Whether a control shows where the keyboard focus is: it has the focus, and the focus last moved by
// keyboard (a click gives focus without the ring, as the platform's own controls do).
bool shown(const QWidget* control);
// Marks a control that draws the ring itself; `FocusIndicator` draws it for every other control.
void drawnByControl(QWidget* control);
bool drawsOwn(const QWidget* control);
// Draws the ring along the inside of the rounded rectangle: 2 pixels of the accent colour, or of the given
// colour where the accent would not stand out from the control's fill (a mint fill takes the ink).
void paint(QPainter* painter, const QWidget* control, const QRectF& rect, qreal radius, const QColor& colour = {});

} // namespace vesk::FocusRing
