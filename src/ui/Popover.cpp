#include "ui/Popover.h"

#include "ui/Theme.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHoverEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>

namespace vesk {

namespace {
constexpr int popoverGap = 6;
}

Popover::Popover(QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_NoMouseReplay);
    setAttribute(Qt::WA_TranslucentBackground);
    setContentsMargins(12, 12, 12, 12);
}

void Popover::toggle(QWidget* anchor)
{
    if (isVisible()) {
        close();
        return;
    }
    showBelow(anchor);
}

void Popover::showBelow(QWidget* anchor)
{
    adjustSize();
    // A window's usual size stops at two thirds of the screen; a panel may take all of it.
    if (const QScreen* screen = anchor->screen()) resize(size().expandedTo(sizeHint().boundedTo(screen->availableGeometry().size())));
    QRect frame(anchor->mapToGlobal(QPoint(0, anchor->height() + popoverGap)), size());
    // A panel that would reach past the anchor's window ends at the window's edge instead, while it fits.
    const QRect window = anchor->window()->geometry();
    if (frame.right() > window.right() && frame.width() <= window.width()) frame.moveRight(window.right());
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Flip above the anchor when there is no room below, then keep the panel on the screen.
        if (frame.bottom() > room.bottom()) frame.moveBottom(anchor->mapToGlobal(QPoint(0, -popoverGap)).y());
        frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height())));
    }
    move(frame.topLeft());
    anchor_ = anchor;
    show();
    activateWindow();
}

void Popover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // While the panel held the pointer, the anchor was never told that it left: it would keep its hover look.
    if (anchor_) {
        const QPointF pointer = anchor_->mapFromGlobal(QCursor::pos());
        if (!anchor_->rect().contains(pointer.toPoint())) {
            QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), pointer);
            QCoreApplication::sendEvent(anchor_, &leave);
            anchor_->update();
        }
    }
    Q_EMIT closed();
}

void Popover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = Theme::schemeOf(parentWidget() ? parentWidget() : this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(shape, Theme::surface(scheme));
    painter.strokePath(shape, QPen(Theme::border(scheme), 1));
}

} // namespace vesk
