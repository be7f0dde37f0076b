#include "ui/HoverPlate.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace vesk {

HoverPlate::HoverPlate(QWidget* parent, qreal opacity)
    : QWidget(parent)
    , opacity_(opacity)
{
    // The plate hugs what it holds; in a taller row it sits centred.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HoverPlate::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(plate, Theme::hover(Theme::schemeOf(this)));
}

} // namespace vesk
