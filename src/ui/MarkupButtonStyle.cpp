/*
 * Replaces Fusion's look of one push or tool button with a rounded fill and a label. Qt asks the
 * style for a size and for the drawing; requests for this button end in labelSize and paint,
 * others go on to the proxy style. The selected state decides the fill first, then pressed, then
 * the hover amount kept by the base class.
 */
#include "ui/MarkupButtonStyle.h"

#include "ui/Theme.h"
#include "ui/VeskButtonStyle.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOption>

namespace vesk {

MarkupButtonStyle::MarkupButtonStyle(QAbstractButton* button, bool selected)
    : HoverFadeStyle(button)
    , selected_(selected)
{
}

// The style becomes the button's child, so the returned pointer must not be used after the button
// is gone.
MarkupButtonStyle* MarkupButtonStyle::apply(QAbstractButton* button, bool selected)
{
    auto* style = new MarkupButtonStyle(button, selected);
    style->attach();
    return style;
}

MarkupButtonStyle* MarkupButtonStyle::of(const QAbstractButton* button)
{
    // Null for a missing button and for one with another kind of style, so callers have a single
    // case to test.
    return button ? qobject_cast<MarkupButtonStyle*>(button->style()) : nullptr;
}

void MarkupButtonStyle::setSelected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    button_->update();
}

QColor MarkupButtonStyle::foreground(bool selected, ColorScheme scheme, const QColor& primary)
{
    return selected ? Theme::accent(scheme) : Theme::withAlpha(primary, 0.78);
}

QColor MarkupButtonStyle::background(bool selected, bool pressed, bool hovering, ColorScheme scheme,
                                     const QColor& primary)
{
    // The pressed and hover fills belong to unselected buttons only.
    if (selected) return Theme::withAlpha(Theme::accent(scheme), 0.11);
    // Tested before hovering, because a button pressed with the pointer is usually hovered too.
    if (pressed) return Theme::withAlpha(primary, 0.1);
    if (hovering) return Theme::hover(scheme);
    return QColor(0, 0, 0, 0);
}

void MarkupButtonStyle::paint(QPainter* painter, const QRect& rect, bool enabled, bool pressed) const
{
    const ColorScheme scheme = Theme::schemeOf(button_);
    // Reads the active colours in every state, so the label does not change with an inactive
    // window.
    const QColor primary = button_->palette().color(QPalette::Active, QPalette::WindowText);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Covers the fill and the label alike.
    painter->setOpacity(opacity(enabled));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect), 9, 9);
    QColor fill = background(selected_, pressed, false, scheme, primary);
    if (!selected_ && !pressed) {
        // The hover fill fades in and out.
        fill = background(false, false, true, scheme, primary);
        // Scales the colour's own alpha: 0.08 at a hover amount of 0.5 gives 0.04, and at rest the
        // fill is transparent.
        fill.setAlphaF(fill.alphaF() * float(hoverAmount()));
    }
    painter->fillPath(shape, fill);
    VeskButtonStyle::drawLabel(painter, rect, button_, foreground(selected_, scheme, primary));
    painter->restore();
}

void MarkupButtonStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    // This element stands for the whole push button, bevel and label together, so painting it here
    // leaves out Fusion's parts.
    if (element != CE_PushButton || widget != button_) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    paint(painter, option->rect, option->state & State_Enabled, option->state & State_Sunken);
}

void MarkupButtonStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                           QPainter* painter, const QWidget* widget) const
{
    // Tool buttons are drawn as a complex control and never reach the branch in drawControl, hence
    // this second override.
    if (control != CC_ToolButton || widget != button_) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    paint(painter, option->rect, option->state & State_Enabled, option->state & State_Sunken);
}

QSize MarkupButtonStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                          const QWidget* widget) const
{
    if ((type == CT_PushButton || type == CT_ToolButton) && widget == button_) {
        // The size Qt proposes is ignored for this button. The last argument is at least 14: a
        // font height of 12 gives 14, one of 17 stays 17.
        return VeskButtonStyle::labelSize(button_, 0, std::max(14, button_->fontMetrics().height()));
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}


} // namespace vesk
