#include "ui/SidebarButtonStyle.h"

#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace vesk {

SidebarButtonStyle::SidebarButtonStyle(QAbstractButton* button)
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    , button_(button)
{
}

SidebarButtonStyle* SidebarButtonStyle::apply(QAbstractButton* button)
{
    auto* style = new SidebarButtonStyle(button);
    style->setParent(button);
    button->setStyle(style);
    button->setAttribute(Qt::WA_Hover);
    button->setFixedHeight(35);
    return style;
}

QColor SidebarButtonStyle::background(bool selected, bool hoveringOrPressed, const QColor& accent, const QColor& hover)
{
    if (selected) {
        QColor fill = accent;
        fill.setAlphaF(0.12f);
        return fill;
    }
    return hoveringOrPressed ? hover : QColor(0, 0, 0, 0);
}

void SidebarButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    if (element != CE_PushButton || widget != button_) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const ColorScheme scheme = Theme::schemeOf(widget);
    const bool selected = option->state & State_On;
    const bool active = option->state & (State_MouseOver | State_Sunken);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(option->rect), 8, 8);
    painter->fillPath(shape, background(selected, active, Theme::accent(scheme), Theme::hover(scheme)));
    QColor text = widget->palette().color(QPalette::Active, QPalette::WindowText);
    text.setAlphaF(0.85f);
    VeskButtonStyle::drawLabel(painter, option->rect.adjusted(11, 0, -11, 0), button_,
                               selected ? Theme::accent(scheme) : text);
    painter->restore();
}

QSize SidebarButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const
{
    if (type == CT_PushButton && widget == button_) return VeskButtonStyle::labelSize(button_, 11, 35);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

} // namespace vesk
