/*
 * Decides when a control shows the focus ring and paints it. A dynamic property marks controls
 * that draw their own, so this works for any widget class.
 */
#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QWidget>

namespace vesk::FocusRing {

bool shown(const QWidget* control)
{
    return control->hasFocus() && control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void drawnByControl(QWidget* control)
{
    control->setProperty("vesk.ownFocusRing", true);
}

bool drawsOwn(const QWidget* control)
{
    return control->property("vesk.ownFocusRing").toBool();
}

void paint(QPainter* painter, const QWidget* control, const QRectF& rect, qreal radius, const QColor& colour)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(1);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour.isValid() ? colour : Theme::accent(Theme::schemeOf(control)), 2));
    // The pen reaches 1 pixel to each side of its path, so the inset keeps it inside rect. The
    // radius shrinks alike, from 6 to 5, but not below 0.
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0), std::max<qreal>(radius - 1, 0));
    painter->restore();
}

} // namespace vesk::FocusRing
