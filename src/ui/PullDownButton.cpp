#include "ui/PullDownButton.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QMenu>
#include <QMouseEvent>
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
    // After the button has let go of its press, whether an item was chosen, the menu was dismissed or the
    // menu closed on its own.
    connect(menu_, &QMenu::aboutToShow, this, [this] { pointerOnMenu_.reset(); });
    connect(menu_, &QMenu::aboutToHide, this, &PullDownButton::followPointer, Qt::QueuedConnection);
    menu_->installEventFilter(this);
}

bool PullDownButton::eventFilter(QObject* watched, QEvent* event)
{
    // The open menu holds the pointer: where it last saw it is where the pointer is as the menu closes.
    const QEvent::Type type = event->type();
    if (watched == menu_ && (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        pointerOnMenu_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
    }
    return QToolButton::eventFilter(watched, event);
}

void PullDownButton::followPointer()
{
    const QPoint pointer = mapFromGlobal(pointerOnMenu_.value_or(QCursor::pos()));
    if (!underMouse() || rect().contains(pointer)) return;
    setAttribute(Qt::WA_UnderMouse, false);
    // Hover styles follow the hover events, the button's own state the plain ones.
    const QPointF outside(-1, -1);
    QHoverEvent hoverLeave(QEvent::HoverLeave, outside, mapToGlobal(outside), pointer);
    QCoreApplication::sendEvent(this, &hoverLeave);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(this, &leave);
    update();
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
