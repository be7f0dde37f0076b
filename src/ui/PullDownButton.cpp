#include "ui/PullDownButton.h"

#include <QMenu>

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
    // The arrow is a style sub-control; a style sheet is the one switch Qt offers for it.
    setStyleSheet(shown ? QString() : QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
}

} // namespace vesk
