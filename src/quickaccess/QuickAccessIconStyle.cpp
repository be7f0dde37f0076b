/*
 * Paints a header button as a tinted symbol centred in a square, over a rounded fill while hovered
 * or pressed. apply prepares the button, and drawControl leaves other elements and widgets to the
 * base style.
 */
#include "quickaccess/QuickAccessIconStyle.h"

#include "ui/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace vesk {

namespace {
constexpr int iconSide = 10;
}

QuickAccessIconStyle::QuickAccessIconStyle(QAbstractButton* button)
    : HoverFadeStyle(button)
{
}

QuickAccessIconStyle* QuickAccessIconStyle::apply(QAbstractButton* button)
{
    auto* style = new QuickAccessIconStyle(button);
    style->attach();
    button->setFixedSize(side, side);
    button->setIconSize(QSize(iconSide, iconSide));
    // A click does not take the focus, so the keyboard stays where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return style;
}

void QuickAccessIconStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const
{
    if (element != CE_PushButton || widget != button_) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setOpacity(opacity(option->state & State_Enabled));
    if (hovering() || (option->state & State_Sunken)) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(option->rect), 6, 6);
        painter->fillPath(shape, Theme::hover(Theme::schemeOf(widget)));
    }
    QPixmap icon = button_->icon().pixmap(QSize(iconSide, iconSide), painter->device()->devicePixelRatioF());
    QPainter tint(&icon);
    // SourceIn keeps the icon's transparency and replaces its colours, so only its shape matters.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(icon.rect(), widget->palette().color(QPalette::PlaceholderText));
    tint.end();
    // QRect::center() rounds down: in a 24-point square at 0 it is 11, so the icon starts at 11 +
    // 1 - 5 = 7 and leaves 7 points on both sides.
    const QRect target(option->rect.center().x() + 1 - iconSide / 2, option->rect.center().y() + 1 - iconSide / 2, iconSide, iconSide);
    painter->drawPixmap(target, icon);
    painter->restore();
}

} // namespace vesk
