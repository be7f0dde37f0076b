#include "ui/FocusRing.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QWidget>

namespace vesk::FocusRing {

bool shown(const QWidget* control)
{
    return control->hasFocus() && control->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paint(QPainter* painter, const QWidget* control, const QRectF& rect, qreal radius)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(1);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Theme::accent(Theme::schemeOf(control)), 2));
    painter->drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max<qreal>(radius - 1, 0), std::max<qreal>(radius - 1, 0));
    painter->restore();
}

} // namespace vesk::FocusRing
