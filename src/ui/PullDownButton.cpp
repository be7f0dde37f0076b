#include "ui/PullDownButton.h"

#include <QMenu>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace vesk {

PullDownButton::PullDownButton(const QString& text, QWidget* parent)
    : QToolButton(parent)
    , menu_(new QMenu(this))
{
    setText(text);
    setMenu(menu_);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

void PullDownButton::setIndicatorShown(bool shown)
{
    indicatorShown_ = shown;
    updateGeometry();
    update();
}

void PullDownButton::setBorderless(bool borderless)
{
    borderless_ = borderless;
    setAutoRaise(borderless);
    update();
}

void PullDownButton::initStyleOption(QStyleOptionToolButton* option) const
{
    QToolButton::initStyleOption(option);
    // Styles draw the arrow for a button that says it has a menu; a style sheet would do the same at the
    // cost of a style per button, which a grid of cards each with its own menu cannot afford.
    if (!indicatorShown_) option->features &= ~QStyleOptionToolButton::HasMenu;
    // An auto-raised button draws its panel only for these states.
    if (borderless_) option->state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
}

} // namespace vesk
