#include "capture/allinone/UnifiedCaptureConfirmStyle.h"

#include "ui/Brand.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

namespace vesk {

UnifiedCaptureConfirmStyle::UnifiedCaptureConfirmStyle(QAbstractButton* button)
    : QProxyStyle(QStringLiteral("fusion"))
{
    setParent(button);
    button->setStyle(this);
}

UnifiedCaptureConfirmStyle* UnifiedCaptureConfirmStyle::apply(QAbstractButton* button)
{
    return new UnifiedCaptureConfirmStyle(button);
}

QColor UnifiedCaptureConfirmStyle::foreground(bool enabled)
{
    return enabled ? Brand::ink() : Theme::withAlpha(Qt::white, 0.4);
}

QColor UnifiedCaptureConfirmStyle::background(bool enabled, bool pressed)
{
    if (!enabled) return Theme::withAlpha(Qt::white, 0.07);
    return pressed ? Theme::withAlpha(Brand::mint(), 0.75) : Brand::mint();
}

void UnifiedCaptureConfirmStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                             const QWidget* widget) const
{
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    if (element != CE_PushButton || !button) return QProxyStyle::drawControl(element, option, painter, widget);
    const bool enabled = option->state & State_Enabled;
    const bool pressed = option->state & State_Sunken;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(option->rect), 8, 8);
    painter->fillPath(plate, background(enabled, pressed));
    painter->setPen(foreground(enabled));
    painter->setFont(widget ? widget->font() : painter->font());
    painter->drawText(option->rect, Qt::AlignCenter, button->text);
    painter->restore();
}

} // namespace vesk
